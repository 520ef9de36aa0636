// The check of the sources that make the game's rules (every file under src/, the asset compiler
// and the font), worked out when the game is built (tools/rules_check.cmake). Any change to them
// may change what a record plays to, so a record names the check it was made by, and plays only
// on a build of the same one. The window's build and the browser's share it.
#pragma once

extern const char* const RulesCheck;  // 16 hex digits
