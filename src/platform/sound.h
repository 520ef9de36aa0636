// Sound: loading and playing the game's samples.
#pragma once

#include <string>

// Sound: a small layer of our own. Handles are 0 for "nothing loaded"; playing 0 does nothing.
void soundInit(int mixRate, int channels, int flags);
int soundLoadSample(const std::string& path);   // '\' in the path is the Windows separator
void soundPlay(int handle);
void soundUpdate();
