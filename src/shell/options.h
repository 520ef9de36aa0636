// The command line of the programs: tumblewick [--fullscreen | --windowed] [--scale N]
// [--data DIR] | --help | --version, tumblewick-replay [--verify] [--data DIR] SCRIPT | --help |
// --version, and tumblewick-watch [--data DIR] RECORD | --help | --version.
#pragma once

#include <string>
#include <vector>

// The version the title page and the window's title show.
extern const char* const GameVersion;

struct GameOptions {
    bool help = false;
    bool version = false;
    int fullscreen = -1;     // 1 --fullscreen, 0 --windowed, -1 the usual start
    int scale = 0;           // --scale N (1 to 8); 0 the largest that fits
    std::string dataFolder;  // --data DIR; empty: looked for as usual
    std::string shadow;      // --shadow FILE: the run this session races
    std::string error;       // set for a command line not understood: the one line to print
};
// The arguments after the program's name.
GameOptions parseGameOptions(const std::vector<std::string>& args);
std::string gameOptionsHelp();

struct ReplayOptions {
    bool help = false;
    bool version = false;
    bool verify = false;     // --verify: the record's verdict as one line of JSON
    bool identity = false;   // --identity: what a record must be made by and with, as JSON
    std::string dataFolder;  // --data DIR
    std::string shadow;      // --shadow FILE: the run raced
    bool shadowTable = false;  // --shadow-table: the script is a run whose shadow's table is written
    std::string script;
    std::string error;
};
// tumblewick-replay [--verify] [--data DIR] SCRIPT, and tumblewick-watch [--data DIR] RECORD
// (which has no --verify): `program` names which.
ReplayOptions parseReplayOptions(const std::vector<std::string>& args, const char* program = "tumblewick-replay");
std::string replayOptionsHelp();
std::string watchOptionsHelp();

// What a command line that asks for no game gets: an error's line (status 2), the help or the
// version (status 0). Returns whether the program is done, with its status.
bool answeredWithoutPlaying(const char* program, const std::string& error, bool help, bool version,
                            const std::string& helpText, int& status);
