// The step rule of every area the player walks in, cell by cell: read an arrow, test the cell it
// leads to, start a step. An area passes in what its own rules say: an arrow that leads out of it
// before any cell is tested (an edge of the town, the top row of a screen with a way up), and
// whether a cell may be entered.
#pragma once

#include "model/player.h"
#include "platform/keys.h"

struct Arrow {
    int key, stepX, stepY;
};
// In the order they are read: with two held, the first that is taken wins.
constexpr Arrow StepArrows[] = {{KeyUp, 0, -1}, {KeyDown, 0, 1}, {KeyLeft, -1, 0}, {KeyRight, 1, 0}};

// The first arrow held that `leaves` takes (it has set GameState), or whose cell `open(stepX,
// stepY)` lets the player into, which starts his step there. Whether one was taken.
template <typename Leaves, typename Open>
bool stepByArrows(Leaves leaves, Open open) {
    for (const Arrow& arrow : StepArrows) {
        if (!keyDown(arrow.key)) continue;
        if (leaves(arrow)) return true;
        if (!open(arrow.stepX, arrow.stepY)) continue;
        Player.stepX = arrow.stepX;
        Player.stepY = arrow.stepY;
        return true;
    }
    return false;
}
