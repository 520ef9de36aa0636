/*
 * Gives each player frame a tile-sized image and draws the current one at the player's cell,
 * shifted by his pixel offset.
 */
#include "ui/player_sprites.h"

#include "platform/bmp.h"
#include "platform/image.h"

Image PlayerSprites[PlayerSpriteCount];

void loadPlayerSprites() {
    static const char* const files[PlayerSpriteCount] = {
        "gfx/player/right.bmp",   "gfx/player/left.bmp",   "gfx/player/up.bmp",   "gfx/player/down.bmp",
        nullptr,                  "gfx/player/right_1.bmp", "gfx/player/left_1.bmp", "gfx/player/up_1.bmp",
        "gfx/player/down_1.bmp", nullptr,                  nullptr};
    for (int i = 0; i < PlayerSpriteCount; ++i) {
        createImage(PlayerSprites[i], TileSize, TileSize, 0xFF64FF64);
        // Frames 4, 9 and 10 have no file and keep the plain fill.
        if (files[i]) loadBmp(PlayerSprites[i], files[i]);
    }
}

void drawPlayer() {
    // A frame outside the table falls back to 0, keeping the index valid.
    int frame = Player.frame >= 0 && Player.frame < PlayerSpriteCount ? Player.frame : 0;
    drawImageKeyed(Screen, TileSize * Player.x + Player.offsetX, TileSize * Player.y + Player.offsetY,
                   PlayerSprites[frame]);
}
