// The controls of a run being watched, the same in the window (tumblewick-watch) and the page:
// pause, faster (2x, 4x) and slower (1/2x, 1/4x), and a jump to the record's next split, which
// plays the game up to it unseen, drawing nothing, as the games before the run play. Only the
// pace of the pauses changes: every pass is played, so the game is the record's at any speed.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/platform_internal.h"

namespace {
const double Speeds[] = {0.25, 0.5, 1, 2, 4};
constexpr int SpeedCount = sizeof Speeds / sizeof Speeds[0];
constexpr int NormalSpeed = 2;
int SpeedAt = NormalSpeed;
bool Paused = false;
bool JumpAsked = false;
std::vector<int64_t> JumpPoints;  // the game times of the record's splits
}  // namespace

void watchJumpPoints(const std::vector<int64_t>& gameTimes) {
    JumpPoints = gameTimes;
    std::sort(JumpPoints.begin(), JumpPoints.end());
}

void watchControl(int control) {
    switch (control) {
        case WatchPause: Paused = !Paused; break;
        case WatchFaster: SpeedAt = std::min(SpeedAt + 1, SpeedCount - 1); break;
        case WatchSlower: SpeedAt = std::max(SpeedAt - 1, 0); break;
        case WatchNextSplit: JumpAsked = true; break;
        default: break;
    }
}

double watchSpeed() { return Speeds[SpeedAt]; }
bool watchPaused() { return Paused && !JumpAsked; }

int64_t takeWatchJump(int64_t now) {
    if (!JumpAsked) return 0;
    JumpAsked = false;
    for (int64_t at : JumpPoints)
        if (at > now) return at;
    return 0;
}

void resetWatchControls() {
    SpeedAt = NormalSpeed;
    Paused = JumpAsked = false;
    JumpPoints.clear();
}
