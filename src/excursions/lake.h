// The fishing lake east of the town: a side view of a boat on the surface, a hook on a line and
// whatever swims below. Two lakes: the fish lake with six fish to land, and the jellyfish lake,
// where jellyfish knock the hook back and the Water Stone swims deep down.
#pragma once

#include <string>

#include "platform/image.h"


constexpr int LakeFish = 1, LakeJellyfish = 2;
extern int LakeMode;

// The lake's pictures by slot (the rest of the game's 21 slots stay black): the boat (64 x 32),
// the hook (16 x 16), the fish swimming right (each one's picture swimming left FishTurned slots
// further on), the jellyfish, the Water Stone and the water plant.
constexpr int LakeImageCount = 21;
constexpr int BoatImage = 0, HookImage = 2, FishImage = 3, JellyImage = 10, WaterStoneImage = 13, PlantImage = 14;
constexpr int FishKinds = 3, JellyKinds = 3, FishTurned = 3;
extern Image LakeImages[LakeImageCount];

struct LakeCreature {
    int image = 0;      // 3..5 a fish, 10..12 a jellyfish
    int x = 0, y = 0;   // top left of its 32 x 32 box, screen pixels
    int direction = 1;  // -1 swimming left, +1 right
};
constexpr int LakeCreatureCount = 11;  // the game's own table size: the jellyfish lake fills it
extern LakeCreature LakeCreatures[LakeCreatureCount];
// Per fish: 0 swimming, 1 on the hook, 2 landed (gone for the rest of the game).
constexpr int FishSwimming = 0, FishOnHook = 1, FishLanded = 2;
extern int FishCaught[LakeCreatureCount];

struct WaterStoneRecord {
    int x = 0, y = 0;
    int hooked = 0;  // 1 while on the hook
    int taken = 0;   // 1 once landed
    int direction = 1;
};
extern WaterStoneRecord WaterStone;

struct HookRecord {
    int x = 0, y = 0;  // top left of the 16 x 16 hook, screen pixels
    int speedY = 0;    // +2 sinking, -2 rising
};
extern HookRecord Hook;
extern int HookDown;   // 1 while the hook is in the water
extern int DropArmed;  // 1 once Space has been seen held with the hook up

void createLakeImages();
void loadLakeArt();
void setUpLake(int lakeMode);
void drawLake();
void lakeInputStep();
void lakeWorldStep();
// Back to the town: the line reeled in, so that every visit opens with the hook up at the boat.
void returnFromLake();
// A new game: every fish swims again and the Water Stone is back in the jellyfish lake.
void forgetLakeCatch();
// The lake as a dump shows it while it is the active area, and {} elsewhere (docs/replay.md).
std::string dumpLake();
