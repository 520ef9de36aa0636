// Space as the areas read it.
#pragma once

// Space acts when it is let go, through a latch each area keeps of its own: set while Space is
// held, and true once (the latch cleared) in the first read that finds Space up after that.
bool spaceLetGo(int& latch);
