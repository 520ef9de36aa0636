// The run's state, shared by the shell that drives the passes and the areas that hand over to one
// another: which page or area is active, the best time on record and the clock of the game under way.
#pragma once

// The codes of the states the game's rules name, in the order of the table of areas
// (shell/areas.cpp), whose rows they are: the table stops the build if a row is not at its code.
// A state no rule names (a new area) needs no code here: its row takes the next one.
enum GameStateCode : int {
    StateTitle,
    StateTown,
    StateMine,
    StateLake,
    StateForest,
    StateShop,
    StateMountain,
    StateFinished,
};

extern int GameState;
extern int BestTime;          // whole seconds; 1200 unless save.dat says otherwise
extern double GameStartTime;  // timer seconds when the current game began
extern long LoopPasses;       // main-loop passes completed

constexpr int DefaultBestTime = 1200;
