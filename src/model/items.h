// The game's items, one row each: the name the bag, the tasks, the records and the dumps know it
// by, its icon in the status bar (the bag's slot frame is drawn over it), and the area whose row
// in the table of areas gives it (by name: the title and the town are rows too), or "" for an
// item no place in this game gives.
#pragma once

enum ItemCode : int {
    ItemApple,
    ItemStrawberry,
    ItemCherry,
    ItemFish,
    ItemDiamond,
    ItemMilk,
    ItemOats,
    ItemSweets,
    ItemAirStone,
    ItemEarthStone,
    ItemFireStone,
    ItemWaterStone,
    ItemCount
};

struct ItemKind {
    const char* name;
    const char* icon;
    const char* from;
};

// In the order of the codes: the status bar's icons follow it.
constexpr ItemKind Items[ItemCount] = {
    {"Apple", "gfx/ui/apple.bmp", "forest"},
    {"Strawberry", "gfx/ui/strawberry.bmp", ""},
    {"Cherry", "gfx/ui/cherry.bmp", "forest"},
    {"Fish", "gfx/ui/fish.bmp", "lake"},
    {"Diamond", "gfx/ui/diamond.bmp", "mine"},
    {"Milk", "gfx/ui/milk.bmp", "shop"},
    {"Oats", "gfx/ui/oats.bmp", "shop"},
    {"Sweets", "gfx/ui/sweets.bmp", "shop"},
    {"Air_Stone", "gfx/stones/air.bmp", "town"},
    {"Earth_Stone", "gfx/stones/earth.bmp", "forest"},
    {"Fire_Stone", "gfx/stones/fire.bmp", "shop"},
    {"Water_Stone", "gfx/stones/water.bmp", "lake"},
};

// The name of an item by its code; "" for a code the game does not have.
constexpr const char* itemName(int item) { return item >= 0 && item < ItemCount ? Items[item].name : ""; }
