// The controls of a run being watched: pause, the speeds, and the next split's jump.
#include <gtest/gtest.h>

#include "platform/platform_internal.h"

namespace {

TEST(WatchControls, FasterAndSlowerStepThroughTheSpeedsAndStopAtEitherEnd) {
    resetWatchControls();
    EXPECT_EQ(watchSpeed(), 1);
    // The rows run in order on one shared speed, each starting where the last left off. The
    // repeated 4 and 0.25 are presses at the ends, and the final row shows that a press beyond the
    // end is not stored up: one WatchFaster gives 0.5 at once.
    const struct {
        int control;
        double speed;
    } steps[] = {{WatchFaster, 2}, {WatchFaster, 4}, {WatchFaster, 4}, {WatchSlower, 2}, {WatchSlower, 1},
                 {WatchSlower, 0.5}, {WatchSlower, 0.25}, {WatchSlower, 0.25}, {WatchFaster, 0.5}};
    for (const auto& s : steps) {
        watchControl(s.control);
        EXPECT_EQ(watchSpeed(), s.speed) << s.control;
    }
    resetWatchControls();
}

TEST(WatchControls, PauseHoldsUntilPressedAgainOrASplitIsAskedFor) {
    resetWatchControls();
    EXPECT_FALSE(watchPaused());
    watchControl(WatchPause);
    EXPECT_TRUE(watchPaused());
    watchControl(WatchPause);
    EXPECT_FALSE(watchPaused());
    // Paused, the next split still plays on to it.
    watchJumpPoints({5000});
    watchControl(WatchPause);
    watchControl(WatchNextSplit);
    EXPECT_FALSE(watchPaused());
    // The jump is given as the split's own time, 5000, not as the 4900 still to go. Once it is
    // taken, the pause is back.
    EXPECT_EQ(takeWatchJump(100), 5000);
    EXPECT_TRUE(watchPaused());
    resetWatchControls();
}

TEST(WatchControls, TheNextSplitIsTheFirstAfterNowAndPastTheLastThereIsNone) {
    resetWatchControls();
    // Given out of order, so the next split must be found by time and not by position.
    watchJumpPoints({9000, 3000, 6000});
    EXPECT_EQ(takeWatchJump(100), 0);  // not asked
    const struct {
        // A split at exactly now is already past: 3000 leads to 6000, and 9000 to 0, which means
        // no jump.
        long long now, jump;
    } cases[] = {{0, 3000}, {3000, 6000}, {5999, 6000}, {8000, 9000}, {9000, 0}, {20000, 0}};
    for (const auto& c : cases) {
        watchControl(WatchNextSplit);
        EXPECT_EQ(takeWatchJump(c.now), c.jump) << c.now;
        EXPECT_EQ(takeWatchJump(c.now), 0) << "asked once, jumps once";
    }
    resetWatchControls();
}

}  // namespace
