#include "shell/areas.h"

#include <array>
#include <cstddef>

#include "excursions/forest.h"
#include "excursions/lake.h"
#include "excursions/mine.h"
#include "excursions/shop.h"
#include "model/grid.h"
#include "model/player.h"
#include "mountain/mountain.h"
#include "shell/game.h"
#include "town/town.h"
#include "town/walkers.h"
#include "ui/messages.h"

namespace {
// What the compiler is told when the table cannot be: a row away from the code it names, or two
// rows taking the same way in from the town. Not constexpr, so that reaching one stops the build.
void rowIsNotAtItsCode() {}
void twoRowsTakeOneWayIn() {}

constexpr bool sameWayIn(const TownWay& a, const TownWay& b) {
    return (a.edge != TownNoEdge && a.edge == b.edge) || (a.tile != 0 && a.tile == b.tile);
}

// Every row gets its code from its place: a row that names one (the codes the game's rules name,
// game_state.h) must be at it, and a row that names none (a new area) takes its place's.
template <std::size_t N>
constexpr std::array<AreaOps, N> numberedRows(std::array<AreaOps, N> rows) {
    for (std::size_t i = 0; i < N; ++i) {
        if (rows[i].state == CodeOfItsRow) rows[i].state = static_cast<int>(i);
        if (rows[i].state != static_cast<int>(i)) rowIsNotAtItsCode();
        for (std::size_t j = 0; j < i; ++j)
            if (sameWayIn(rows[i].wayIn, rows[j].wayIn)) twoRowsTakeOneWayIn();
    }
    return rows;
}
}  // namespace

// The ways in the help page tells of the areas with more than one.
constexpr HelpWay LakeWays[] = {
    {.screen = 5, .leadsTo = "Fish lake", .letter = 'L'},
    {.screen = 2, .leadsTo = "Jellyfish lake", .letter = 'J', .opens = OpenOnceTheProfessorAsksForStones},
};
constexpr HelpWay MineHoles[] = {
    {.screen = 2, .leadsTo = "Mine", .letter = 'H'},
    {.screen = 3, .leadsTo = "Mine", .letter = 'H', .where = "inside the hedge maze"},
    {.screen = 4, .leadsTo = "Mine", .letter = 'H'},
    {.screen = 6, .leadsTo = "Mine", .letter = 'H'},
    {.screen = 8, .leadsTo = "Mine", .letter = 'H'},
};
constexpr HelpWay ForestWay[] = {{.screen = 6, .leadsTo = "Forest", .letter = 'F'}};
constexpr HelpWay ShopWay[] = {{.screen = 1, .leadsTo = "Shop", .letter = 'S'}};
constexpr HelpWay MountainWay[] = {
    {.screen = 1, .leadsTo = "Mountain", .letter = 'M', .opens = OpenOnceTheGuardHasHisSweets}};

// Rows in the order of their codes; a new area's row goes at the end and takes the next code.
// Within a pass the loop calls draw, then inputStep, then worldStep; a step that hands the town
// over to an area is followed in the same pass by that area's loadMap and enter, and a step that
// leads back to the town by its leave, the town's map read again, and its placeInTown.
constexpr std::array AreaTable = numberedRows(std::to_array<AreaOps>({
    {
        .state = StateTitle, .name = "title", .page = true,
        .draw = drawTitlePage, .inputStep = showTitlePanel,
    },
    {
        .state = StateTown, .name = "town", .mapFile = TownMapFile, .mapColumns = TownColumns, .mapRows = TownRows, .mapColours = townMapColours, .drawsPlayer = true,
        .loadArt = [] {
            loadWalkerArt();
            createTownImages();
            loadTownArt();
        },
        .loadMap = loadTownMap,
        .draw = drawTown, .inputStep = townInputStep, .worldStep = townWorldStep,
        .pageKind = [](int column, int row) { return viewedKind(TownGrid, column, row); },
    },
    {
        .state = StateMine, .name = "mine", .mapFile = MineMapFile, .mapColumns = TownColumns, .mapRows = TownRows, .mapColours = mineMapColours, .drawsPlayer = true, .snapshotsInventory = true,
        .wayIn = {.tile = TownMineHole}, .savesTownPosition = true,
        .help = {
            .ways = MineHoles, .wayBack = {"Up", "on a mine exit"},
            .hit = {.costs = "Mine: a spike or a falling boulder sends you up to the town, and the diamonds of that "
                             "visit go back into the mine. Leave by an exit to keep them. Never step down from under "
                             "a boulder: it falls on you."},
            .told = {.ways = 5, .back = 3, .hit = 0},
        },
        .loadArt = loadMineArt, .forget = forgetMineDiamonds,
        .loadMap = loadMineMap, .enter = placeAtMineExit,
        .draw = drawMine, .inputStep = mineInputStep, .worldStep = mineWorldStep,
        // The mine climbs out onto the hole of the town screen it is under.
        .placeInTown = placeAtMineHole,
        // It is loaded into the town's grid.
        .pageKind = [](int column, int row) { return viewedKind(TownGrid, column, row); },
        .dumpName = "spikes", .dumpPart = dumpSpikes,
    },
    {
        .state = StateLake, .name = "lake",
        .wayIn = {.edge = TownRightEdge, .hint = "#To The Great Fishing Lake!"}, .savesTownPosition = true,
        .help = {
            .ways = LakeWays, .wayBack = {"Left", "at the lake's (row the boat off it)"},
            .hit = {.harmless = "the lake",
                    .but = "but a jellyfish sends the hook back up: drop it where the water below is clear"},
            .told = {.ways = 1, .back = 1, .hit = 3},
        },
        .loadArt = [] {
            createLakeImages();
            loadLakeArt();
        },
        .forget = forgetLakeCatch,
        // No map: the town's top screens lead to the jellyfish lake, those below to the fish lake.
        .enter = [] { setUpLake(Player.viewY == 0 ? LakeJellyfish : LakeFish); },
        .draw = drawLake, .inputStep = lakeInputStep, .worldStep = lakeWorldStep,
        .leave = returnFromLake,
        // Its part of a dump has always come after the forest's, and kept dumps are compared whole.
        .dumpName = "lake", .dumpPart = dumpLake, .dumpAfter = StateForest,
    },
    {
        .state = StateForest, .name = "forest", .mapFile = ForestMapFile, .mapColumns = ForestMapColumns, .mapRows = ForestMapRows, .mapColours = forestMapColours, .drawsPlayer = true,
        .snapshotsInventory = true,
        .wayIn = {.edge = TownLeftEdge, .hint = "#Onward to the Haunted Fruit Forest!"}, .savesTownPosition = true,
        .help = {
            .ways = ForestWay, .wayBack = {"Right", "at the forest's edge"},
            .hit = {.costs = "Forest: a ghost sends you back to the town, and what you picked up on that visit grows "
                             "back, the Earth Stone too. Walk out at the right edge to keep it."},
            .told = {.ways = 0, .back = 0, .hit = 1},
        },
        .loadArt = loadForestArt, .forget = forgetForestPickings,
        .loadMap = loadForestMap, .enter = enterForest,
        .draw = drawForest, .inputStep = forestInputStep, .worldStep = forestWorldStep,
        .pageKind = [](int column, int row) { return viewedKind(ForestGrid, column, row); },
        .dumpName = "ghosts", .dumpPart = dumpGhosts,
    },
    {
        .state = StateShop, .name = "shop", .mapFile = ShopMapFile, .mapColumns = ShopColumns, .mapRows = PageRows, .mapColours = shopMapColours, .drawsPlayer = true,
        .wayIn = {.tile = TownShopDoor}, .savesTownPosition = true,
        .help = {
            .ways = ShopWay, .wayBack = {"Left", "at the shop's"},
            .hit = {.harmless = "the shop"},
            .told = {.ways = 4, .back = 2, .hit = 4},
        },
        .loadArt = [] {
            createShopImages();
            loadShopArt();
        },
        .loadMap = loadShopMap, .enter = enterShop,
        .draw = drawShop, .inputStep = shopInputStep,
        .pageKind = shopCell,
    },
    {
        .state = StateMountain, .name = "mountain", .mapFile = MountainMapFile, .mapColumns = MountainPagesAcross * PageColumns, .mapRows = MountainPagesDown * PageRows, .mapColours = mountainMapColours, .drawsPlayer = true,
        .wayIn = {.edge = TownTopEdge, .hint = "#Across the river to the Dark Mountains!"}, .savesTownPosition = true,
        .help = {
            .ways = MountainWay, .wayBack = {"Down", "on the bottom row of the mountain's screen you arrive on"},
            .hit = {.costs = "Mountain: a monster sends you back to the town; you keep all you carry. A "
                             "spider-lizard on a ledge reaches you on the ladder just above it."},
            .told = {.ways = 3, .back = 4, .hit = 2},
        },
        .loadArt = [] {
            createMountainImages();
            loadMountainArt();
        },
        .loadMap = loadMountainMap, .enter = enterMountain,
        .draw = drawMountain, .inputStep = mountainInputStep, .worldStep = mountainWorldStep,
        .placeInTown = returnFromMountain,
        .quitToTitle = quitMountain,
        .pageKind = [](int column, int row) { return viewedKind(MountainGrid, column, row); },
        .dumpName = "monsters", .dumpPart = dumpMonsters,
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
        .pageKind = [](int column, int row) { return viewedKind(MountainGrid, column, row); },
    },
}));

const int StateCount = static_cast<int>(AreaTable.size());

std::span<const AreaOps> areaRows() { return AreaTable; }

const AreaOps* areaOf(int state) {
    if (state < 0 || state >= StateCount) return nullptr;
    return &AreaTable[state];
}

const AreaOps* areaNamed(const std::string& name) {
    for (const AreaOps& area : areaRows())
        if (name == area.name) return &area;
    return nullptr;
}

bool reachedFromTown(const AreaOps& area) { return area.wayIn.edge != TownNoEdge || area.wayIn.tile != 0; }

std::vector<const AreaOps*> dumpedAreas() {
    std::vector<const AreaOps*> order;
    // Each row, then those that are written after it.
    auto add = [&order](const AreaOps& area, auto& self) -> void {
        if (area.dumpPart) order.push_back(&area);
        for (const AreaOps& later : areaRows())
            if (later.dumpAfter == area.state) self(later, self);
    };
    for (const AreaOps& area : areaRows())
        if (area.dumpAfter < 0) add(area, add);
    return order;
}

void openTownWays() {
    std::vector<TownExit> exits;
    for (const AreaOps& area : areaRows())
        if (reachedFromTown(area)) exits.push_back({area.wayIn, area.state});
    setTownExits(exits);
}

void forgetAreas() {
    for (const AreaOps& area : areaRows())
        if (area.forget) area.forget();
}
