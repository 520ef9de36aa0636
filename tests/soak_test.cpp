// A short soak: a few thousand passes of restless key presses over the real game must raise no
// fault and leave the heap where the warm-up left it. `make soak` runs the long one.
#include <gtest/gtest.h>

#include "soak/soak.h"
#include "support.h"

namespace {

TEST(Soak, AFewThousandPassesOfRestlessKeysRaiseNoFault) {
    for (uint32_t seed : {1u, 2u}) {
        GameFolder folder;
        const SoakReport report = runSoak(5000, seed);
        EXPECT_EQ(report.fault, "") << describeSoak(report);
        EXPECT_EQ(report.passes, 5000);
        // The player got somewhere: into at least one area and back to a new game.
        long entries = 0;
        for (long e : report.entries) entries += e;
        EXPECT_GT(entries, 0) << describeSoak(report);
        EXPECT_GT(report.newGames, 0) << describeSoak(report);
        EXPECT_LT(report.heapAtEnd - report.heapAtWarmUp, 256 * 1024) << describeSoak(report);
    }
}

}  // namespace
