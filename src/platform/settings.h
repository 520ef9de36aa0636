// The player's choices kept between sessions: settings.ini in the save folder, one "key=value"
// per line (blanks around either are left out). A change rewrites only the line of its key:
// every other line (comments, [sections], unknown keys, lines of any bytes) stays byte for byte.
// A file that cannot be read whole (a folder, a FIFO, larger than 1 MB) is left as it is and
// never written over; one that cannot be written is said so, once.
//
// Only the game a player plays keeps them: until loadSettings() has run (the replay runner never
// runs it), every value is its fallback or what changeSetting() set, and nothing is written.
#pragma once

#include <string>

void loadSettings();            // at start-up, after the save folder is known
bool settingsFileExisted();     // whether settings.ini was there when loadSettings() ran
std::string settingValue(const std::string& key, const std::string& fallback);
void changeSetting(const std::string& key, const std::string& value);  // rewrites the file at once

// Back to the start: no settings, none kept (for the tests, which run many games in one program).
void forgetSettings();

extern const char* const SettingsFileName;
