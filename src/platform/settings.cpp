#include "platform/settings.h"

#include "platform/data_folders.h"
#include "platform/files.h"

#include <cctype>
#include <cstdio>
#include <vector>


const char* const SettingsFileName = "settings.ini";

namespace {
// The file's lines exactly as they were read, each with its own line end (the last may have
// none): a change rewrites the one line that holds its key and leaves every other byte as it was.
std::vector<std::string> Lines;
bool Kept = false;        // loadSettings() has run: changes are written
bool LeftAlone = false;   // the file could not be read whole: it is never written over
bool Existed = false;
bool ReadSaid = false;    // why the file is left alone, said once
bool WriteSaid = false;   // that it cannot be written, said once
// A settings file is a few lines; a file far larger is not one the game wrote, and is left as it is.
constexpr size_t LargestSettingsFile = 1024 * 1024;

bool blank(char c) { return c == ' ' || c == '\t'; }

std::string trimmed(const std::string& text) {
    size_t start = 0, end = text.size();
    while (start < end && blank(text[start])) ++start;
    while (end > start && (blank(text[end - 1]) || text[end - 1] == '\r' || text[end - 1] == '\n')) --end;
    return text.substr(start, end - start);
}

// A key is a word of letters, digits, '-', '_' and '.'; a value the game writes is printable
// text on one line.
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

bool sectionLine(const std::string& line) { return trimmed(line).rfind('[', 0) == 0; }

// The key and value a line gives, blanks around them left out ("timer = 1" is timer=1); false
// for a comment, a blank line, a section or anything else without a key of ours.
bool settingOf(const std::string& line, std::string& key, std::string& value) {
    const std::string t = trimmed(line);
    if (t.empty() || t[0] == '#' || t[0] == ';' || t[0] == '[') return false;
    const size_t equals = t.find('=');
    if (equals == std::string::npos) return false;
    key = trimmed(t.substr(0, equals));
    value = trimmed(t.substr(equals + 1));
    return goodKey(key);
}

// The line of the game's settings (those before any [section]) that holds the key, the last
// one when there are several; -1 for none.
int lineOf(const std::string& key) {
    int found = -1;
    for (size_t i = 0; i < Lines.size() && !sectionLine(Lines[i]); ++i) {
        std::string k, v;
        if (settingOf(Lines[i], k, v) && k == key) found = static_cast<int>(i);
    }
    return found;
}

void writeSettings() {
    if (!Kept || LeftAlone) return;
    std::string text;
    for (const std::string& line : Lines) text += line;
    std::string why;
    // (A save folder that cannot be written was said once, at the start, for every file.)
    if (writeFileAtomically(savePath(SettingsFileName), text.data(), text.size(), &why) || WriteSaid ||
        !saveFolderUsable())
        return;
    WriteSaid = true;
    std::fprintf(stderr, "tumblewick: %s cannot be written (%s): the settings are not kept\n",
                 savePath(SettingsFileName).c_str(), why.c_str());
}

void leaveAlone(const std::string& why) {
    LeftAlone = true;
    if (ReadSaid) return;
    ReadSaid = true;
    std::fprintf(stderr, "tumblewick: %s cannot be read (%s): it is left as it is, and the settings are not kept\n",
                 savePath(SettingsFileName).c_str(), why.c_str());
}
}  // namespace

void loadSettings() {
    Lines.clear();
    Kept = true;
    LeftAlone = Existed = false;
    std::vector<uint8_t> bytes;
    std::string why;
    BinaryFile file;
    if (!openExactForReading(file, savePath(SettingsFileName))) {
        if (!file.missing) {
            Existed = true;
            leaveAlone(file.why);
        }
        return;
    }
    closeFile(file);
    Existed = true;
    if (!readWholeFile(savePath(SettingsFileName), LargestSettingsFile, bytes, why)) return leaveAlone(why);
    const std::string text(bytes.begin(), bytes.end());
    for (size_t start = 0; start < text.size();) {
        const size_t end = text.find('\n', start);
        const size_t next = end == std::string::npos ? text.size() : end + 1;
        Lines.push_back(text.substr(start, next - start));
        start = next;
    }
}

bool settingsFileExisted() { return Existed; }

void forgetSettings() {
    Lines.clear();
    Kept = LeftAlone = Existed = ReadSaid = WriteSaid = false;
}

std::string settingValue(const std::string& key, const std::string& fallback) {
    if (!goodKey(key)) return fallback;
    const int at = lineOf(key);
    std::string k, value;
    // A value no setting of the game's can have (a control byte in it) is none; its line stays.
    if (at < 0 || !settingOf(Lines[static_cast<size_t>(at)], k, value) || !goodValue(value)) return fallback;
    return value;
}

void changeSetting(const std::string& key, const std::string& value) {
    if (!goodKey(key) || !goodValue(value)) return;
    if (const int at = lineOf(key); at >= 0) {
        std::string& line = Lines[static_cast<size_t>(at)];
        std::string k, v;
        if (settingOf(line, k, v) && v == value) return;  // as it was: nothing to write
        // Its own line end stays: a file of Windows line ends keeps them.
        const size_t end = line.find_last_not_of("\r\n");
        line = key + "=" + value + line.substr(end == std::string::npos ? 0 : end + 1);
    } else {
        // A new one goes among the game's own, before the first [section], on a line of its own.
        size_t end = 0;
        while (end < Lines.size() && !sectionLine(Lines[end])) ++end;
        if (end > 0 && Lines[end - 1].back() != '\n') Lines[end - 1] += '\n';
        Lines.insert(Lines.begin() + static_cast<long>(end), key + "=" + value + "\n");
    }
    writeSettings();
}
