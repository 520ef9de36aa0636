#include "shell/settings.h"

#include <cctype>
#include <utility>
#include <vector>

#include "platform/platform.h"

const char* const SettingsFileName = "settings.ini";

namespace {
// The file's settings and its comment and blank lines, in their order; a key changed keeps its
// place, a new one goes last. A comment line (starting with '#' or ';') is kept whole as a key
// of its own that no setting can have.
std::vector<std::pair<std::string, std::string>> Settings;
bool isComment(const std::string& line) { return line.empty() || line[0] == '#' || line[0] == ';'; }
bool Kept = false;     // loadSettings() has run: changes are written
bool Existed = false;
// A settings file is a few lines; anything far larger is not ours and is left unread.
constexpr size_t LargestSettingsFile = 64 * 1024;

// A key is a word of letters, digits, '-', '_' and '.'; a value is printable text on one line.
bool goodKey(const std::string& key) {
    if (key.empty() || key.size() > 64) return false;
    for (char c : key)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.')) return false;
    return true;
}

bool goodValue(const std::string& value) {
    if (value.size() > 1024) return false;
    for (char c : value)
        if (static_cast<unsigned char>(c) < 32 || c == 127) return false;
    return true;
}

void keepLine(const std::string& line) {
    if (isComment(line)) {
        if (goodValue(line)) Settings.emplace_back(line, "");
        return;
    }
    const size_t equals = line.find('=');
    if (equals == std::string::npos) return;
    const std::string key = line.substr(0, equals), value = line.substr(equals + 1);
    if (!goodKey(key) || !goodValue(value)) return;
    for (auto& s : Settings)
        if (s.first == key) {
            s.second = value;  // a key given twice: the later line holds
            return;
        }
    Settings.emplace_back(key, value);
}

void writeSettings() {
    if (!Kept) return;
    std::string text;
    for (const auto& s : Settings) text += isComment(s.first) ? s.first + "\n" : s.first + "=" + s.second + "\n";
    writeFileAtomically(savePath(SettingsFileName), text.data(), text.size());
}
}  // namespace

void loadSettings() {
    Settings.clear();
    Kept = true;
    Existed = false;
    BinaryFile file;
    if (!openForReading(file, savePath(SettingsFileName))) return;
    Existed = true;
    std::string text;
    char block[4096];
    size_t got = 0;
    while (text.size() <= LargestSettingsFile && (got = readBytes(file, block, sizeof block)) > 0) text.append(block, got);
    closeFile(file);
    if (text.size() > LargestSettingsFile) return;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        keepLine(line);
        start = end + 1;
    }
}

bool settingsFileExisted() { return Existed; }

void forgetSettings() {
    Settings.clear();
    Kept = Existed = false;
}

std::string settingValue(const std::string& key, const std::string& fallback) {
    if (!goodKey(key)) return fallback;
    for (const auto& s : Settings)
        if (s.first == key) return s.second;
    return fallback;
}

void changeSetting(const std::string& key, const std::string& value) {
    if (!goodKey(key) || !goodValue(value)) return;
    bool found = false;
    for (auto& s : Settings)
        if (s.first == key) {
            s.second = value;
            found = true;
        }
    if (!found) Settings.emplace_back(key, value);
    writeSettings();
}
