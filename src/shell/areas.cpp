#include "shell/areas.h"

#include <cstring>

#include "excursions/forest.h"
#include "excursions/lake.h"
#include "excursions/mine.h"
#include "excursions/shop.h"
#include "model/player.h"
#include "mountain/mountain.h"
#include "shell/game.h"
#include "town/town.h"
#include "town/walkers.h"
#include "ui/messages.h"

// Rows in the order of their codes. Within a pass the loop calls draw, then inputStep, then
// worldStep; a step that hands the town over to an area is followed by that area's enter in the
// same pass, and a step that leads back to the town by the area's returnToTown.
const AreaOps AreaTable[StateCount] = {
    {
        .state = StateTitle, .name = "title", .page = true, .drawsPlayer = false, .snapshotsInventory = false,
        .loadArt = nullptr, .forget = nullptr, .enter = nullptr,
        .draw = drawTitlePage, .inputStep = showTitlePanel, .worldStep = nullptr, .returnToTown = nullptr,
    },
    {
        .state = StateTown, .name = "town", .page = false, .drawsPlayer = true, .snapshotsInventory = false,
        .loadArt = [] {
            loadWalkerArt();
            createTownImages();
            loadTownArt(1);
        },
        .forget = nullptr, .enter = nullptr,
        .draw = drawTown, .inputStep = updateTown, .worldStep = updateWalkers, .returnToTown = nullptr,
    },
    {
        .state = StateMine, .name = "mine", .page = false, .drawsPlayer = true, .snapshotsInventory = true,
        .loadArt = [] { loadMineArt(1); },
        .forget = forgetMineDiamonds,
        .enter = [] {
            loadMineMap();
            placeAtMineExit();
        },
        .draw = drawMine, .inputStep = handleMineInput, .worldStep = updateMine,
        // The mine climbs out onto the hole it was entered by, found on the town's map.
        .returnToTown = [] {
            loadTownMap();
            placeAtMineHole();
        },
    },
    {
        .state = StateLake, .name = "lake", .page = false, .drawsPlayer = false, .snapshotsInventory = false,
        .loadArt = [] {
            createLakeImages();
            loadLakeArt();
        },
        .forget = forgetLakeCatch,
        // The town's top screens lead to the jellyfish lake, those below to the fish lake.
        .enter = [] { setUpLake(Player.viewY == 0 ? LakeJellyfish : LakeFish); },
        .draw = drawLake, .inputStep = handleBoatInput, .worldStep = updateLake,
        .returnToTown = [] {
            returnFromLake();
            loadTownMap();
        },
    },
    {
        .state = StateForest, .name = "forest", .page = false, .drawsPlayer = true, .snapshotsInventory = true,
        .loadArt = [] { loadForestArt(1); },
        .forget = forgetForestPickings,
        .enter = [] {
            loadForestMap();
            enterForest();
        },
        .draw = drawForest, .inputStep = handleForestInput, .worldStep = updateGhosts,
        .returnToTown = [] {
            returnFromForest();
            loadTownMap();
        },
    },
    {
        .state = StateShop, .name = "shop", .page = false, .drawsPlayer = true, .snapshotsInventory = false,
        .loadArt = [] {
            createShopImages();
            loadShopArt();
        },
        .forget = nullptr,
        .enter = [] {
            loadShopMap();
            enterShop();
        },
        .draw = drawShop, .inputStep = updateShopInput, .worldStep = nullptr,
        .returnToTown = [] {
            returnFromShop();
            loadTownMap();
        },
    },
    {
        .state = StateMountain, .name = "mountain", .page = false, .drawsPlayer = true, .snapshotsInventory = false,
        .loadArt = [] {
            createMountainImages();
            loadMountainArt();
        },
        .forget = nullptr,
        .enter = [] {
            loadMountainMap();
            enterMountain();
        },
        .draw = drawMountain, .inputStep = updateMountainInput, .worldStep = updateMonsters,
        .returnToTown = [] {
            returnFromMountain();
            loadTownMap();
        },
    },
    {
        .state = StateFinished, .name = "finished", .page = true, .drawsPlayer = true, .snapshotsInventory = false,
        .loadArt = nullptr, .forget = nullptr, .enter = nullptr,
        // The completion page lies over the greyed cave where the last stone was placed.
        .draw = [] {
            drawMountain();
            greyPlayfield();
        },
        .inputStep = [] {
            showCompletionPanel();
            GameState = StateTitle;
        },
        .worldStep = nullptr, .returnToTown = nullptr,
    },
};

const AreaOps* areaOf(int state) {
    if (state < 0 || state >= StateCount) return nullptr;
    return &AreaTable[state];
}

const AreaOps* areaNamed(const char* name) {
    for (const AreaOps& area : AreaTable)
        if (std::strcmp(area.name, name) == 0) return &area;
    return nullptr;
}

void forgetAreas() {
    for (const AreaOps& area : AreaTable)
        if (area.forget) area.forget();
}
