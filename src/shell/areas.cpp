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
// worldStep; a step that hands the town over to an area is followed in the same pass by that
// area's loadMap and enter, and a step that leads back to the town by its leave, the town's map
// read again, and its placeInTown.
const AreaOps AreaTable[StateCount] = {
    {
        .state = StateTitle, .name = "title", .page = true,
        .draw = drawTitlePage, .inputStep = showTitlePanel,
    },
    {
        .state = StateTown, .name = "town", .drawsPlayer = true,
        .loadArt = [] {
            loadWalkerArt();
            createTownImages();
            loadTownArt();
        },
        .draw = drawTown, .inputStep = updateTown, .worldStep = updateWalkers,
    },
    {
        .state = StateMine, .name = "mine", .drawsPlayer = true, .snapshotsInventory = true,
        .loadArt = loadMineArt, .forget = forgetMineDiamonds,
        // The town's hole has saved the town position; the mine climbs out onto the hole of the
        // town screen it is under.
        .loadMap = loadMineMap, .enter = placeAtMineExit,
        .draw = drawMine, .inputStep = handleMineInput, .worldStep = updateMine,
        .placeInTown = placeAtMineHole,
    },
    {
        .state = StateLake, .name = "lake",
        .loadArt = [] {
            createLakeImages();
            loadLakeArt();
        },
        .forget = forgetLakeCatch,
        // No map: the town's top screens lead to the jellyfish lake, those below to the fish lake.
        .enter = [] { setUpLake(Player.viewY == 0 ? LakeJellyfish : LakeFish); },
        .draw = drawLake, .inputStep = handleBoatInput, .worldStep = updateLake,
        .leave = returnFromLake,
    },
    {
        .state = StateForest, .name = "forest", .drawsPlayer = true, .snapshotsInventory = true,
        .loadArt = loadForestArt, .forget = forgetForestPickings,
        .loadMap = loadForestMap, .enter = enterForest,
        .draw = drawForest, .inputStep = handleForestInput, .worldStep = updateGhosts,
        .leave = returnFromForest,
    },
    {
        .state = StateShop, .name = "shop", .drawsPlayer = true,
        .loadArt = [] {
            createShopImages();
            loadShopArt();
        },
        .loadMap = loadShopMap, .enter = enterShop,
        .draw = drawShop, .inputStep = updateShopInput,
        .leave = returnFromShop,
    },
    {
        .state = StateMountain, .name = "mountain", .drawsPlayer = true,
        .loadArt = [] {
            createMountainImages();
            loadMountainArt();
        },
        .loadMap = loadMountainMap, .enter = enterMountain,
        .draw = drawMountain, .inputStep = updateMountainInput, .worldStep = updateMonsters,
        .leave = returnFromMountain,
    },
    {
        .state = StateFinished, .name = "finished", .page = true, .drawsPlayer = true,
        // The completion page lies over the greyed cave where the last stone was placed.
        .draw = [] {
            drawMountain();
            greyPlayfield();
        },
        .inputStep = [] {
            showCompletionPanel();
            GameState = StateTitle;
        },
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
