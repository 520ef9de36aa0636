// The run's state, shared by the shell that drives the passes and the areas that hand over to one
// another: which page or area is active, the best time on record and the clock of the game under way.
#pragma once

// The codes of the game's states; each is also its row in the table of areas (shell/areas.h),
// which has as many rows as there are codes.
enum GameStateCode : int {
    StateTitle = 0,
    StateTown = 1,
    StateMine = 2,
    StateLake = 3,
    StateForest = 4,
    StateShop = 5,
    StateMountain = 6,
    StateFinished = 7,
};

extern int GameState;
extern int BestTime;          // whole seconds; 1200 unless save.dat says otherwise
extern double GameStartTime;  // timer seconds when the current game began
extern long LoopPasses;       // main-loop passes completed

constexpr int DefaultBestTime = 1200;
