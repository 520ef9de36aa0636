/*
 * Reports Space's release once, using the caller's latch as memory.
 */
#include "ui/space_key.h"

#include "platform/keys.h"

bool spaceLetGo(int& latch) {
    if (keyDown(KeySpace)) {
        latch = 1;
        return false;
    }
    if (latch != 1) return false;
    latch = 0;
    return true;
}
