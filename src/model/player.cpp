#include "model/player.h"

#include <cstdlib>

PlayerRecord Player;
Image PlayerSprites[PlayerSpriteCount];

void loadPlayerSprites() {
    static const char* const files[PlayerSpriteCount] = {
        "gfx/player/right.bmp",   "gfx/player/left.bmp",   "gfx/player/up.bmp",   "gfx/player/down.bmp",
        nullptr,                  "gfx/player/right_1.bmp", "gfx/player/left_1.bmp", "gfx/player/up_1.bmp",
        "gfx/player/down_1.bmp", nullptr,                  nullptr};
    for (int i = 0; i < PlayerSpriteCount; ++i) {
        createImage(PlayerSprites[i], 32, 32, 0xFF64FF64);
        if (files[i]) loadBmp(PlayerSprites[i], files[i]);
    }
}

void resetPlayer() {
    Player.frame = 0;
    Player.x = 8;
    Player.y = 8;
    Player.viewX = 0;
    Player.viewY = 0;
    Player.stepX = 0;
    Player.stepY = 0;
    Player.offsetX = 0;
    Player.offsetY = 0;
}

void stepPlayer() {
    PlayerRecord& p = Player;
    if (p.stepX != 0) {
        p.offsetX += 2 * p.stepX;
        bool firstHalf = std::abs(p.offsetX) < 16;
        p.frame = p.stepX > 0 ? (firstHalf ? 5 : 0) : (firstHalf ? 6 : 1);
        if (std::abs(p.offsetX) >= 30) {
            p.offsetX = 0;
            if (p.stepX > 0) {
                if (p.x == 19) {
                    p.x = 0;
                    p.viewX += 20;
                } else {
                    p.x += 1;
                }
            } else if (p.x == 0 && p.viewX > 0) {
                p.x = 19;
                p.viewX -= 20;
            } else {
                p.x -= 1;
            }
            p.stepX = 0;
        }
    }
    if (p.stepY != 0) {
        p.offsetY += 2 * p.stepY;
        bool firstHalf = std::abs(p.offsetY) < 16;
        p.frame = p.stepY > 0 ? (firstHalf ? 3 : 8) : (firstHalf ? 2 : 7);
        if (std::abs(p.offsetY) >= 30) {
            p.offsetY = 0;
            if (p.stepY > 0) {
                if (p.y == 12) {
                    p.y = 0;
                    p.viewY += 13;
                } else {
                    p.y += 1;
                }
            } else if (p.y == 0 && p.viewY > 0) {
                p.y = 12;
                p.viewY -= 13;
            } else {
                p.y -= 1;
            }
            p.stepY = 0;
        }
    }
}

void drawPlayer() {
    int frame = Player.frame >= 0 && Player.frame < PlayerSpriteCount ? Player.frame : 0;
    drawImageKeyed(Screen, 32 * Player.x + Player.offsetX, 32 * Player.y + Player.offsetY, PlayerSprites[frame]);
}

void savePosition(SavedPosition& saved) { saved = {Player.x, Player.y, Player.viewX, Player.viewY}; }

void restorePosition(const SavedPosition& saved) {
    Player.x = saved.x;
    Player.y = saved.y;
    Player.viewX = saved.viewX;
    Player.viewY = saved.viewY;
    Player.offsetX = Player.offsetY = Player.stepX = Player.stepY = 0;
}
