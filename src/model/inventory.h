// What the player carries: one slot per item name, with a count. The order of the occupied
// slots is the order in which the names first came in; freed slots are reused from the front.
#pragma once

#include <string>

struct InventorySlot {
    std::string name;  // at most 31 characters; empty marks a free slot
    int count = 0;
};

constexpr int InventorySize = 21;
constexpr size_t ItemNameLength = 31;
extern InventorySlot Inventory[InventorySize];
extern InventorySlot InventorySnapshot[InventorySize];

void resetInventory();
// One more of the item; a new name takes the first free slot, or is dropped when none is free.
void addItem(const std::string& name);
// Takes n of the item away. A slot asked for as many as it holds or more is emptied and freed:
// nobody can carry fewer than none.
void removeItems(const std::string& name, int n);
int hasItems(const std::string& name, int n);
int itemCount(const std::string& name);
void snapshotInventory();
void restoreInventory();
