// The playfield's geometry, named once: the screen shows one page of 20 x 13 tiles of 32 pixels
// above the status bar, and every walking area is a map of such pages. Everything else that is
// a tile, a page or the playfield is derived from these.
#pragma once

#include "platform/image.h"


constexpr int TileSize = 32;  // pixels a side
constexpr int PageColumns = 20;
constexpr int PageRows = 13;
constexpr int PlayfieldWidth = PageColumns * TileSize;   // 640
constexpr int PlayfieldHeight = PageRows * TileSize;     // 416
constexpr int StatusBarHeight = ScreenHeight - PlayfieldHeight;  // 64, below the playfield
static_assert(PlayfieldWidth == ScreenWidth, "a page fills the screen's width");

// A figure that walks by itself (a spike, a ghost, a monster, a walker) is drawn only while its
// top is above this row: the half tile above the status bar is never drawn into.
constexpr int FigureLowestTop = PlayfieldHeight - TileSize / 2;  // 400
