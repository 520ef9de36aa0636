// Where the game's data and the player's own files are found, and the data's own check.
#pragma once

#include <string>
#include <vector>

// Where the game's files live. The data folder (the one holding gfx/, maps/ and wav/ with a
// picture, map or sound in them) is looked for first in the installed data folder
// (share/tumblewick beside the program's bin/), so an installed program reads its own data
// wherever it is started, then in the working directory, then beside the program. Run from a
// folder of its own, the game keeps its save file and screenshot there; installed, in the
// player's own data folder (said once when it cannot be written); the replay runner always in
// the working directory. Until findGameFolders() has run,
// everything is in the working directory. It returns false, after one message naming every
// place it looked in once, with what each lacks, when no data folder is found.
bool findGameFolders();
// A data folder named on the command line (before findGameFolders()): the only place looked in;
// the player's files then go to the player's own data folder, as for an installed game.
void nameDataFolder(const std::string& folder);
// Where one of the game's documentation pages ("replay.md") is installed beside this program
// (share/doc/tumblewick beside its bin/, perhaps compressed), or "" when it is not.
std::string installedDocument(const std::string& name);
// The path of one of the game's own files (save.dat, screen.bmp) in the save folder.
std::string savePath(const std::string& name);
// False when findGameFolders() has said the save folder cannot be written: the writes into it
// that then fail need not say so again.
bool saveFolderUsable();
// Puts the game's own files in another folder from here on (a record being watched writes its
// save.dat there, never over the player's).
void useSaveFolder(const std::string& folder);
// The first of the places (folders, "" for the working directory) that holds gfx/, maps/ and
// wav/ with a picture, map or sound in them, or -1; and the message that names them all when
// none does. missingGameData says what a folder lacks ("no gfx/, wav/", "nothing the game reads
// in gfx/, maps/ or wav/"), "" for nothing.
std::string missingGameData(const std::string& folder);
bool holdsGameData(const std::string& folder);
// The data folder in use, as a path another program can be given ("" before findGameFolders()).
std::string dataFolderPath();
// What the game's data holds, as a check of its own (16 hex digits): a hash of every file under
// gfx/ and maps/ of the data folder, their paths, sizes and bytes, in the order of their paths.
// The sounds are left out: no rule of the game hears them, and the same sounds encoded by
// another system's MP3 encoder are other bytes. Worked out once, the first time it is asked for.
std::string gameDataCheck();
int firstDataFolder(const std::vector<std::string>& places);
std::string missingDataMessage(const std::vector<std::string>& places);
