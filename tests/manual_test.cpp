// The replay runner's manual page, tumblewick-replay(6), against the runner itself: every command
// it lists is one the runner reads, with the arguments it shows; every kind of step the runner
// knows is listed; and its keys and states are exactly the runner's tables.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "model/game_state.h"
#include "platform/key_names.h"
#include "records/replay.h"
#include "shell/areas.h"

namespace {

// The page's lines from the subsection ".SS NAME" to the next heading.
std::vector<std::string> subsection(const std::string& name) {
    std::ifstream in(TW_MANUALS "/tumblewick-replay.6");
    std::vector<std::string> lines;
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(".SS ", 0) == 0 || line.rfind(".SH ", 0) == 0) inside = line == ".SS " + name;
        else if (inside) lines.push_back(line);
    }
    return lines;
}

// The words of a roff line's arguments, quotes and font changes gone: `.BI hold " KEYS MS"` is
// hold, KEYS, MS; `.BR up ", " down` is up, down.
std::vector<std::string> wordsOf(const std::string& line) {
    std::string plain;
    for (char c : line.substr(line.find(' ') + 1)) plain += c == '"' || c == ',' ? ' ' : c;
    std::vector<std::string> words;
    std::istringstream in(plain);
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// The item lines of a list: the line after each .TP.
std::vector<std::vector<std::string>> items(const std::string& name) {
    const std::vector<std::string> lines = subsection(name);
    std::vector<std::vector<std::string>> found;
    for (size_t i = 0; i + 1 < lines.size(); ++i)
        if (lines[i] == ".TP") found.push_back(wordsOf(lines[i + 1]));
    return found;
}

TEST(ReplayManual, ListsEveryCommandTheRunnerReadsWithItsArguments) {
    // What each argument the page names stands for, as a script would write it.
    const std::map<std::string, std::string> example = {{"MS", "100"},  {"KEYS", "space"}, {"C", "x"},
                                                        {"N", "65"},    {"US", "5000"},    {"NAME", "finish"},
                                                        {"FILE", "x.bmp"}, {"STATE", "town"},
                                                        {"CHECK", "0123abcd"}, {"DEVICE", "page"}};
    std::set<int> kinds;
    const auto commands = items("Commands");
    ASSERT_GE(commands.size(), 10u) << "no command list under .SS Commands";
    for (const auto& words : commands) {
        std::string line = words[0];
        for (size_t i = 1; i < words.size(); ++i) {
            ASSERT_TRUE(example.count(words[i])) << words[0] << ": an argument the test does not know, " << words[i];
            line += " " + example.at(words[i]);
        }
        ReplayScript script;
        std::string error;
        EXPECT_TRUE(parseReplay(line + "\n", script, error)) << "the page's \"" << line << "\": " << error;
        if (script.steps.size() == 1) kinds.insert(script.steps[0].kind);
    }
    for (int kind = ReplayStep::Wait; kind <= ReplayStep::Device; ++kind)
        EXPECT_TRUE(kinds.count(kind)) << "no command on the page makes a step of kind " << kind;
}

TEST(ReplayManual, ListsExactlyTheRunnersKeysAndStates) {
    std::set<std::string> listed;
    for (const auto& words : items("Keys")) listed.insert(words.begin(), words.end());
    std::set<std::string> known;
    for (int i = 0; i < KeyNameCount; ++i) known.insert(KeyNames[i].name);
    EXPECT_EQ(listed, known);

    std::set<int> states;
    for (const std::string& line : subsection("States")) {
        if (line.rfind(".BR ", 0) != 0) continue;
        ReplayScript script;
        std::string error;
        const std::string name = wordsOf(line)[0];
        ASSERT_TRUE(parseReplay("until " + name + " 10\n", script, error)) << name << ": " << error;
        states.insert(script.steps[0].state);
    }
    EXPECT_EQ(states.size(), static_cast<size_t>(StateCount));
}

}  // namespace
