// Professor White by the stone pillars: the first look at the Air Stone, the reminder, and the
// ending with its two scenes, the tremor and the trip to another world.
#pragma once

void talkToProfessor();
// One frame of the shaking pillar screen, moved down by shake pixels (negative: up). With stones 1
// the Air Stone shakes on its pillar; with 2 or more all four stones stand still on theirs.
void drawTremorFrame(int shake, int stones);
// The screen breaks into flying tiles over the other world, 120 frames.
void playTransportEffect();
