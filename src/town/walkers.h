// The townsfolk who wander the town's paths.
#pragma once
void loadWalkerArt();
void updateWalkers();
void drawWalkers();
