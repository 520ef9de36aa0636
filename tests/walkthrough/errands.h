// The errands of a whole game, each a section of the walkthrough.
#pragma once

// Three games in one run: the first sets a best time, the second takes exactly as long and is
// not counted as a new best, the third is faster and is.
void playWholeRun();
