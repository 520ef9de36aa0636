#include "excursions/lake.h"

#include <cmath>
#include <string>

#include "model/dump.h"
#include "model/game_state.h"
#include "model/inventory.h"
#include "model/items.h"
#include "model/player.h"
#include "platform/bmp.h"
#include "platform/image.h"
#include "platform/keys.h"
#include "platform/random.h"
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

// Every picture with its slot and size; slot 1, the boat facing left, is loaded as the game
// always has and never drawn.
const struct {
    int slot;
    const char* picture;
    int width, height;
} LakePictures[] = {
    {BoatImage, "gfx/player/boat_r.bmp", 64, 32},
    {1, "gfx/player/boat_l.bmp", 64, 32},
    {HookImage, "gfx/fishing/hook.bmp", 16, 16},
    {FishImage, "gfx/fishing/yellow_fish_r.bmp", TileSize, TileSize},
    {FishImage + 1, "gfx/fishing/green_fish_r.bmp", TileSize, TileSize},
    {FishImage + 2, "gfx/fishing/red_fish_r.bmp", TileSize, TileSize},
    {FishImage + FishTurned, "gfx/fishing/yellow_fish_l.bmp", TileSize, TileSize},
    {FishImage + FishTurned + 1, "gfx/fishing/green_fish_l.bmp", TileSize, TileSize},
    {FishImage + FishTurned + 2, "gfx/fishing/red_fish_l.bmp", TileSize, TileSize},
    {JellyImage, "gfx/fishing/jelly_1.bmp", TileSize, TileSize},
    {JellyImage + 1, "gfx/fishing/jelly_2.bmp", TileSize, TileSize},
    {JellyImage + 2, "gfx/fishing/jelly_3.bmp", TileSize, TileSize},
    {WaterStoneImage, "gfx/stones/water.bmp", TileSize, TileSize},
    {PlantImage, "gfx/fishing/plant.bmp", TileSize, TileSize},
};

constexpr int FishRecords = 6;  // one fish to a row
constexpr int BoatStartY = 168;
constexpr int BoatWidth = 64;
constexpr int Bottom = PlayfieldHeight;  // the hook turns at the bottom of the playfield
constexpr int FarEdge = 608;             // swimmers turn back here and at 0
constexpr int SwimmerBox = TileSize;     // a swimmer's box, and the stone's
constexpr int ScatterWidth = 600;        // swimmers start anywhere from 0 to this
constexpr int TopSwimRow = 260, SwimRowHeight = 24, JellyRows = 5;
constexpr int WaterStoneDepth = 360;
// The hook hangs this far into the boat, and its line leaves the boat here.
constexpr int HookAtX = 48, HookAtY = 8, LineAtX = 54, LineAtY = 6;
constexpr int HookCentre = 8;
constexpr int HookSpeed = 2;
constexpr int BoatSpeed = 2;

// +1 four times in ten.
int randomDirection() { return randomBelow(10) > 5 ? 1 : -1; }

int recordsInUse() { return LakeMode == LakeFish ? FishRecords : LakeMode == LakeJellyfish ? LakeCreatureCount : 0; }

void swim(int& x, int& direction) {
    x += direction;
    if (x <= 0) direction = 1;
    if (x >= FarEdge) direction = -1;
}

// The hook's centre strictly inside the swimmer's box at (x, y).
bool hookTouches(int x, int y) {
    if (!HookDown) return false;
    const int cx = Hook.x + HookCentre, cy = Hook.y + HookCentre;
    return cx > x && cx < x + SwimmerBox && cy > y && cy < y + SwimmerBox;
}

void drawSlot(int slot, int x, int y) {
    if (slot >= 0 && slot < LakeImageCount) drawImageKeyed(Screen, x, y, LakeImages[slot]);
}

}  // namespace

void createLakeImages() {
    for (Image& image : LakeImages) createImage(image, TileSize, TileSize, 0xFF000000);
    for (const auto& p : LakePictures) createImage(LakeImages[p.slot], p.width, p.height, 0xFF000000);
    for (int& flag : FishCaught) flag = FishSwimming;
}

void loadLakeArt() {
    for (const auto& p : LakePictures) loadBmp(LakeImages[p.slot], p.picture);
}

void setUpLake(int lakeMode) {
    LakeMode = lakeMode;
    if (LakeMode == LakeFish) {
        for (int i = 0; i < FishRecords; ++i) {
            LakeCreature& fish = LakeCreatures[i];
            fish.x = randomBelow(ScatterWidth);
            fish.y = TopSwimRow + SwimRowHeight * i;
            fish.image = FishImage + randomBelow(FishKinds);
            fish.direction = randomDirection();
        }
    } else if (LakeMode == LakeJellyfish) {
        for (LakeCreature& jelly : LakeCreatures) {
            jelly.x = randomBelow(ScatterWidth);
            jelly.y = TopSwimRow + SwimRowHeight * randomBelow(JellyRows);
            jelly.image = JellyImage + randomBelow(JellyKinds);
            jelly.direction = randomDirection();
        }
    }
    WaterStone.direction = randomDirection();
    WaterStone.x = randomBelow(ScatterWidth);
    WaterStone.y = WaterStoneDepth;
    Player.x = 0;
    Player.y = BoatStartY;
}

void drawLake() {
    // The sky lightens downwards in bands of 10 rows to the water's surface; the water darkens in
    // bands of 20 (those below the playfield are covered by the status bar); plants along the bottom.
    for (int i = 0; i < 20; ++i) {
        const uint32_t colour = 0xFF000000u | static_cast<uint32_t>(50 + 8 * i) << 16 |
                                static_cast<uint32_t>(150 + 4 * i) << 8 | 250u;
        fillBox(Screen, 0, 10 * i, PlayfieldWidth, 10 * i + 10, colour);
    }
    for (int i = 0; i < 13; ++i)
        fillBox(Screen, 0, 200 + 20 * i, PlayfieldWidth, 220 + 20 * i, 0xFF000000u | static_cast<uint32_t>(200 - 15 * i));
    for (int i = 0; i < PageColumns; ++i) drawSlot(PlantImage, TileSize * i, PlayfieldHeight - TileSize);
    for (int i = 0; i < recordsInUse(); ++i) {
        const LakeCreature& c = LakeCreatures[i];
        if (LakeMode == LakeFish) {
            if (FishCaught[i] != FishLanded) drawSlot(c.direction == 1 ? c.image : c.image + FishTurned, c.x, c.y);
        } else {
            drawSlot(c.image, c.x, c.y);
        }
    }
    if (LakeMode == LakeJellyfish && !WaterStone.taken) drawSlot(WaterStoneImage, WaterStone.x, WaterStone.y);
    drawSlot(BoatImage, Player.x, Player.y);
    if (!HookDown) {
        drawSlot(HookImage, Player.x + HookAtX, Player.y + HookAtY);
    } else {
        drawSlot(HookImage, Hook.x, Hook.y);
        drawLine(Screen, Player.x + LineAtX, Player.y + LineAtY, Player.x + LineAtX, Hook.y, 0xFFFFFFFF);
    }
    StatusLine = "Fishing! Press [SPACE] to drop your hook";
}

void lakeInputStep() {
    if (!HookDown) {
        if (keyDown(KeyLeft)) {
            if (Player.x > 0) Player.x -= BoatSpeed;
            else GameState = StateTown;
        }
        if (keyDown(KeyRight) && Player.x + BoatWidth < PlayfieldWidth) Player.x += BoatSpeed;
        if (keyDown(KeySpace)) DropArmed = 1;
    }
    // The hook drops when Space is let go, not when it is pressed.
    if (!keyDown(KeySpace) && DropArmed == 1) {
        DropArmed = 0;
        if (!HookDown) {
            Hook.x = Player.x + HookAtX;
            Hook.y = Player.y + HookAtY;
            Hook.speedY = HookSpeed;
            HookDown = 1;
        }
    }
}

void lakeWorldStep() {
    if (LakeMode == LakeFish) {
        for (int i = 0; i < FishRecords; ++i) {
            LakeCreature& fish = LakeCreatures[i];
            if (FishCaught[i] == FishOnHook) {
                fish.x = Hook.x - HookCentre;
                fish.y = Hook.y;
            } else if (FishCaught[i] == FishSwimming) {
                swim(fish.x, fish.direction);
                if (hookTouches(fish.x, fish.y)) {
                    playSample(SampleGain);
                    FishCaught[i] = FishOnHook;
                    Hook.speedY = -HookSpeed;
                }
            }
        }
    } else if (LakeMode == LakeJellyfish) {
        for (LakeCreature& jelly : LakeCreatures) {
            swim(jelly.x, jelly.direction);
            if (hookTouches(jelly.x, jelly.y)) Hook.speedY = -HookSpeed;  // knocked back, nothing caught
        }
        if (!WaterStone.taken) {
            if (!WaterStone.hooked) {
                swim(WaterStone.x, WaterStone.direction);
                if (hookTouches(WaterStone.x, WaterStone.y)) {
                    playSample(SampleGain);
                    Hook.speedY = -HookSpeed;
                    WaterStone.hooked = 1;
                }
            } else {
                WaterStone.x = Hook.x - HookCentre;
                WaterStone.y = Hook.y;
            }
        }
    }
    if (!HookDown) return;
    Hook.y += Hook.speedY;
    if (Hook.y >= Bottom) Hook.speedY = -HookSpeed;
    if (Hook.y != Player.y + HookAtY) return;
    // Back at the boat: whatever is on the line is landed.
    HookDown = 0;
    for (int& flag : FishCaught)
        if (flag == FishOnHook) {
            flag = FishLanded;
            addItem(itemName(ItemFish));
        }
    if (WaterStone.hooked && !WaterStone.taken) {
        WaterStone.taken = 1;
        addItem(itemName(ItemWaterStone));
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
