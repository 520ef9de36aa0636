// The guard and Mr Oldman, whose conversations start and complete the first two tasks.
#pragma once

void talkToOldman();
void talkToGuard();
