#include "excursions/lake.h"

#include <cmath>
#include <string>

#include "model/dump.h"
#include "model/game_state.h"
#include "model/inventory.h"
#include "model/player.h"
#include "platform/sound_bank.h"
#include "ui/messages.h"

int LakeMode = LakeFish;
Image LakeImages[LakeImageCount];
LakeCreature LakeCreatures[LakeCreatureCount];
int FishCaught[LakeCreatureCount];
WaterStoneRecord WaterStone;
HookRecord Hook;
int HookDown = 0;
int DropArmed = 0;

namespace {

constexpr int FishRecords = 6;
constexpr int BoatStartY = 168;
constexpr int Bottom = 416;   // the hook turns here
constexpr int FarEdge = 608;  // swimmers turn back here and at 0

// +1 four times in ten.
int randomDirection() { return randomBelow(10) > 5 ? 1 : -1; }

int recordsInUse() { return LakeMode == LakeFish ? FishRecords : LakeMode == LakeJellyfish ? LakeCreatureCount : 0; }

void swim(int& x, int& direction) {
    x += direction;
    if (x <= 0) direction = 1;
    if (x >= FarEdge) direction = -1;
}

// The hook's centre strictly inside the 32 x 32 box at (x, y).
bool hookTouches(int x, int y) {
    if (!HookDown) return false;
    const int cx = Hook.x + 8, cy = Hook.y + 8;
    return cx > x && cx < x + 32 && cy > y && cy < y + 32;
}

void drawSlot(int slot, int x, int y) {
    if (slot >= 0 && slot < LakeImageCount) drawImageKeyed(Screen, x, y, LakeImages[slot]);
}

}  // namespace

void createLakeImages() {
    for (int i = 0; i < LakeImageCount; ++i) {
        const int width = i <= 1 ? 64 : i == 2 ? 16 : 32;
        const int height = i <= 1 ? 32 : i == 2 ? 16 : 32;
        createImage(LakeImages[i], width, height, 0xFF000000);
    }
    for (int& flag : FishCaught) flag = FishSwimming;
}

void loadLakeArt() {
    static const char* const files[15] = {
        "gfx/player/boat_r.bmp",       "gfx/player/boat_l.bmp",      "gfx/fishing/hook.bmp",
        "gfx/fishing/yellow_fish_r.bmp", "gfx/fishing/green_fish_r.bmp", "gfx/fishing/red_fish_r.bmp",
        "gfx/fishing/yellow_fish_l.bmp", "gfx/fishing/green_fish_l.bmp", "gfx/fishing/red_fish_l.bmp",
        nullptr,                       "gfx/fishing/jelly_1.bmp",    "gfx/fishing/jelly_2.bmp",
        "gfx/fishing/jelly_3.bmp",     "gfx/stones/water.bmp",       "gfx/fishing/plant.bmp"};
    for (int i = 0; i < 15; ++i)
        if (files[i]) loadBmp(LakeImages[i], files[i]);
}

void setUpLake(int lakeMode) {
    LakeMode = lakeMode;
    if (LakeMode == LakeFish) {
        for (int i = 0; i < FishRecords; ++i) {
            LakeCreature& fish = LakeCreatures[i];
            fish.x = randomBelow(600);
            fish.y = 260 + 24 * i;
            fish.image = 3 + randomBelow(3);
            fish.direction = randomDirection();
        }
    } else if (LakeMode == LakeJellyfish) {
        for (LakeCreature& jelly : LakeCreatures) {
            jelly.x = randomBelow(600);
            jelly.y = 260 + 24 * randomBelow(5);
            jelly.image = 10 + randomBelow(3);
            jelly.direction = randomDirection();
        }
    }
    WaterStone.direction = randomDirection();
    WaterStone.x = randomBelow(600);
    WaterStone.y = 360;
    Player.x = 0;
    Player.y = BoatStartY;
}

void drawLake() {
    for (int i = 0; i < 20; ++i) {
        const uint32_t colour = 0xFF000000u | static_cast<uint32_t>(50 + 8 * i) << 16 |
                                static_cast<uint32_t>(150 + 4 * i) << 8 | 250u;
        fillBox(Screen, 0, 10 * i, 640, 10 * i + 10, colour);
    }
    for (int i = 0; i < 13; ++i)
        fillBox(Screen, 0, 200 + 20 * i, 640, 220 + 20 * i, 0xFF000000u | static_cast<uint32_t>(200 - 15 * i));
    for (int i = 0; i < 20; ++i) drawSlot(14, 32 * i, 384);
    for (int i = 0; i < recordsInUse(); ++i) {
        const LakeCreature& c = LakeCreatures[i];
        if (LakeMode == LakeFish) {
            if (FishCaught[i] != FishLanded) drawSlot(c.direction == 1 ? c.image : c.image + 3, c.x, c.y);
        } else {
            drawSlot(c.image, c.x, c.y);
        }
    }
    if (LakeMode == LakeJellyfish && !WaterStone.taken) drawSlot(13, WaterStone.x, WaterStone.y);
    drawSlot(0, Player.x, Player.y);
    if (!HookDown) {
        drawSlot(2, Player.x + 48, Player.y + 8);
    } else {
        drawSlot(2, Hook.x, Hook.y);
        drawLine(Screen, Player.x + 54, Player.y + 6, Player.x + 54, Hook.y, 0xFFFFFFFF);
    }
    StatusLine = "Fishing! Press [SPACE] to drop your hook";
}

void handleBoatInput() {
    if (!HookDown) {
        if (keyDown(KeyLeft)) {
            if (Player.x > 0) Player.x -= 2;
            else GameState = StateTown;
        }
        if (keyDown(KeyRight) && Player.x + 64 < 640) Player.x += 2;
        if (keyDown(KeySpace)) DropArmed = 1;
    }
    // The hook drops when Space is let go, not when it is pressed.
    if (!keyDown(KeySpace) && DropArmed == 1) {
        DropArmed = 0;
        if (!HookDown) {
            Hook.x = Player.x + 48;
            Hook.y = Player.y + 8;
            Hook.speedY = 2;
            HookDown = 1;
        }
    }
}

void updateLake() {
    if (LakeMode == LakeFish) {
        for (int i = 0; i < FishRecords; ++i) {
            LakeCreature& fish = LakeCreatures[i];
            if (FishCaught[i] == FishOnHook) {
                fish.x = Hook.x - 8;
                fish.y = Hook.y;
            } else if (FishCaught[i] == FishSwimming) {
                swim(fish.x, fish.direction);
                if (hookTouches(fish.x, fish.y)) {
                    playSample(SampleGain);
                    FishCaught[i] = FishOnHook;
                    Hook.speedY = -2;
                }
            }
        }
    } else if (LakeMode == LakeJellyfish) {
        for (LakeCreature& jelly : LakeCreatures) {
            swim(jelly.x, jelly.direction);
            if (hookTouches(jelly.x, jelly.y)) Hook.speedY = -2;  // knocked back, nothing caught
        }
        if (!WaterStone.taken) {
            if (!WaterStone.hooked) {
                swim(WaterStone.x, WaterStone.direction);
                if (hookTouches(WaterStone.x, WaterStone.y)) {
                    playSample(SampleGain);
                    Hook.speedY = -2;
                    WaterStone.hooked = 1;
                }
            } else {
                WaterStone.x = Hook.x - 8;
                WaterStone.y = Hook.y;
            }
        }
    }
    if (!HookDown) return;
    Hook.y += Hook.speedY;
    if (Hook.y >= Bottom) Hook.speedY = -2;
    if (Hook.y != Player.y + 8) return;
    // Back at the boat: whatever is on the line is landed.
    HookDown = 0;
    for (int& flag : FishCaught)
        if (flag == FishOnHook) {
            flag = FishLanded;
            addItem("Fish");
        }
    if (WaterStone.hooked && !WaterStone.taken) {
        WaterStone.taken = 1;
        addItem("Water_Stone");
    }
}

void returnFromLake() {
    // The line is reeled in as the boat leaves: a Space let go in the pass that left has dropped
    // the hook after the boat was already gone, or armed a drop the next visit would make on its
    // first pass. Nothing hangs on it then: the hook had only just left the boat.
    HookDown = 0;
    DropArmed = 0;
}

void forgetLakeCatch() {
    for (int& flag : FishCaught) flag = FishSwimming;
    WaterStone.hooked = 0;
    WaterStone.taken = 0;
    // The line starts the new game reeled in, even if the last one was quit with the hook down.
    HookDown = 0;
    DropArmed = 0;
}

std::string dumpLake() {
    if (GameState != StateLake) return jsonObject({});
    std::vector<std::string> creatures;
    for (int i = 0; i < recordsInUse(); ++i) {
        const LakeCreature& c = LakeCreatures[i];
        creatures.push_back(jsonObject({{"image", jsonNumber(c.image)}, {"x", jsonNumber(c.x)}, {"y", jsonNumber(c.y)},
                                        {"direction", jsonNumber(c.direction)},
                                        {"caught", jsonNumber(LakeMode == LakeFish ? FishCaught[i] : 0)}}));
    }
    return jsonObject({{"mode", jsonNumber(LakeMode)},
                       {"creatures", jsonList(creatures)},
                       {"hook", jsonObject({{"x", jsonNumber(Hook.x)}, {"y", jsonNumber(Hook.y)},
                                            {"speedY", jsonNumber(Hook.speedY)}, {"down", jsonNumber(HookDown)}})},
                       {"waterStone", jsonObject({{"x", jsonNumber(WaterStone.x)}, {"y", jsonNumber(WaterStone.y)},
                                                  {"hooked", jsonNumber(WaterStone.hooked)},
                                                  {"taken", jsonNumber(WaterStone.taken)}})}});
}
