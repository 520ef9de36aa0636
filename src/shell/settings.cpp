#include "shell/settings.h"

#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

#include "platform/platform.h"

namespace {
std::vector<std::pair<std::string, std::string>> Settings;  // in the file's order
bool Existed = false;
const char* const SettingsName = "settings.ini";

bool plainWord(const std::string& s) {
    if (s.empty() || s.size() > 200) return false;
    for (unsigned char c : s)
        if (c < 32 || c > 126 || c == '=') return false;
    return true;
}
}  // namespace

void loadSettings() {
    Settings.clear();
    std::ifstream in(savePath(SettingsName), std::ios::binary);
    Existed = static_cast<bool>(in);
    std::string line;
    while (in && std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        if (!plainWord(key) || (!value.empty() && !plainWord(value))) continue;
        bool known = false;
        for (auto& kv : Settings)
            if (kv.first == key) kv.second = value, known = true;
        if (!known) Settings.emplace_back(key, value);
    }
}

bool settingsFileExisted() { return Existed; }

std::string settingValue(const std::string& key, const std::string& fallback) {
    for (const auto& kv : Settings)
        if (kv.first == key) return kv.second;
    return fallback;
}

void changeSetting(const std::string& key, const std::string& value) {
    bool known = false;
    for (auto& kv : Settings)
        if (kv.first == key) kv.second = value, known = true;
    if (!known) Settings.emplace_back(key, value);
    std::ostringstream out;
    for (const auto& kv : Settings) out << kv.first << '=' << kv.second << '\n';
    const std::string text = out.str();
    if (writeFileAtomically(savePath(SettingsName), text.data(), text.size())) keepFileInStorage(savePath(SettingsName));
}
