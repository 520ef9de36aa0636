// The player as drawn: the sprites by frame (model/player.h names the frames) and the player's
// picture on the screen.
#pragma once

#include "model/player.h"
#include "platform/image.h"

extern Image PlayerSprites[PlayerSpriteCount];

void loadPlayerSprites();
void drawPlayer();
