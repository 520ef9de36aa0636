/*
 * Keeps the carried items in a fixed table that is searched from the front by name. Names are
 * clipped before each lookup, so an overlong one still finds the slot it was stored under. An
 * empty name is refused, because it would match the free slots.
 */
#include "model/inventory.h"

InventorySlot Inventory[InventorySize];
InventorySlot InventorySnapshot[InventorySize];

namespace {
std::string clipped(const std::string& name) { return name.substr(0, ItemNameLength); }

InventorySlot* firstSlotNamed(const std::string& name) {
    if (name.empty()) return nullptr;
    for (InventorySlot& slot : Inventory)
        if (slot.name == name) return &slot;
    return nullptr;
}
}  // namespace

void resetInventory() {
    for (InventorySlot& slot : Inventory) slot = InventorySlot{};
}

void addItem(const std::string& rawName) {
    const std::string name = clipped(rawName);
    if (name.empty()) return;
    bool found = false;
    for (InventorySlot& slot : Inventory)
        if (slot.name == name) {
            slot.count += 1;
            found = true;
        }
    // Free slots are looked for only after the whole table was searched, since a freed slot may
    // lie in front of the one holding the name.
    if (found) return;
    for (InventorySlot& slot : Inventory)
        if (slot.name.empty()) {
            slot.name = name;
            slot.count = 1;
            return;
        }
}

void removeItems(const std::string& rawName, int n) {
    const std::string name = clipped(rawName);
    if (name.empty()) return;
    for (InventorySlot& slot : Inventory)
        if (slot.name == name) {
            slot.count -= n;
            // Holding 2 and losing 3 gives -1, which empties the slot.
            if (slot.count <= 0) slot = InventorySlot{};
        }
}

int hasItems(const std::string& name, int n) {
    const InventorySlot* slot = firstSlotNamed(clipped(name));
    return slot && slot->count >= n ? 1 : 0;
}

int itemCount(const std::string& name) {
    const InventorySlot* slot = firstSlotNamed(clipped(name));
    return slot ? slot->count : 0;
}

void snapshotInventory() {
    for (int i = 0; i < InventorySize; ++i) InventorySnapshot[i] = Inventory[i];
}

void restoreInventory() {
    for (int i = 0; i < InventorySize; ++i) Inventory[i] = InventorySnapshot[i];
}
