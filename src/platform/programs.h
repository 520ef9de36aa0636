// The program itself and the game's other programs beside it.
#pragma once

#include <string>
#include <vector>

// Ends the program with the status given.
[[noreturn]] void endProgram(int status);
// Runs another of the game's programs (beside this one) in a window of its own while this one's
// hides, and returns whether it ended with status 0; false where there is none (headless, web).
bool runCompanion(const std::string& program, const std::vector<std::string>& arguments);
// The path of another of the game's programs beside this one, "" where programs have no place.
std::string programBeside(const std::string& program);
