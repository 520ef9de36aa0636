/*
 * Defines the run's shared variables with their values at program start.
 */
#include "model/game_state.h"

int GameState = StateTitle;
int BestTime = DefaultBestTime;
double GameStartTime = 0;
long LoopPasses = 0;
