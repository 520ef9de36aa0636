// The player's choices kept between sessions: settings.ini in the save folder, one "key=value"
// per line; unknown keys are kept as they were, damaged lines are skipped.
#pragma once

#include <string>

void loadSettings();            // at start-up, after the save folder is known
bool settingsFileExisted();     // whether settings.ini was there when loadSettings() ran
std::string settingValue(const std::string& key, const std::string& fallback);
void changeSetting(const std::string& key, const std::string& value);  // rewrites the file at once
