// The rules number: which rules a record is played by. Every record names it (`# rules: N`, under
// its check line), and a build plays a record only when it is its own number. Two builds of one
// number play every record alike, whatever else changed between them: a comment, the window's or
// the page's backend, the leaderboard, the version's name.
//
// Raise it by one, in the change that makes the game play some record differently: a rule of an
// area, a speed, a step or a wait counted in passes, when and how the random numbers are drawn,
// what a map's colour, a table's row, a key or a script command means. Then run `make records`,
// which records the reference records under tests/records again; the records of the numbers
// before stay there, and must be refused. `Records.EveryReferenceRecordPlaysAsRecorded` fails,
// naming the first pass that plays otherwise, when play changed and this did not.
#pragma once

constexpr int RulesNumber = 2;

// Records written before the rules had a number name the check of their build's sources instead
// (16 hex digits): such a record plays by the rules of the version it names, as this table has
// them. A version not here is not played.
struct VersionRules {
    const char* version;  // "v0.4"
    int rules;
};
constexpr VersionRules RulesOfUnnumberedVersions[] = {
    {"v0.4", 1},
};
