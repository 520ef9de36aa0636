// Pauses and the timer.
#pragma once

// Time. pause() waits as exactly as the platform allows; the timer reads seconds.
void pause(int milliseconds);
// The screen presented again at the end of the first pause once that much game time has passed:
// a note drawn over the window's picture stays only for a moment.
void presentAgainAfter(int milliseconds);
double timerSeconds();
