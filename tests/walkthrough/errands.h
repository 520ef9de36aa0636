// The errands of a whole game, each a section of the walkthrough.
#pragma once

// Three games in one run: the first sets a best time, the second takes exactly as long and is
// not counted as a new best, the third is faster and is.
void playWholeRun();

// The same three games as a session the game keeps a record of, played with nothing drawn (the
// walkthrough looks at the game's state, never at a picture): they leave their runs in runs/.
void recordWholeRun();
