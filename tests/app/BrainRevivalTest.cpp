/*
 * Checks that BrainRevival::delay, given death times in seconds, returns a delay that starts at 1
 * and doubles for each earlier death still less than 600 seconds old, and returns none from the
 * sixth such death on. Those give-ups still count as deaths, and reset clears them all.
 */
#include "app/BrainRevival.h"

#include <gtest/gtest.h>

#include <vector>

namespace ombrix {
namespace {

using Delays = std::vector<std::optional<double>>;

// Feeds the times in order to one object, so each call sees the deaths recorded by the calls
// before it.
Delays deathsAt(BrainRevival& revival, const std::vector<double>& times) {
    Delays delays;
    for (const double t : times)
        delays.push_back(revival.delay(t));
    return delays;
}

TEST(BrainRevival, DelaysGrowThenGiveUpWithinTheWindow) {
    struct Case {
        const char* why;
        std::vector<double> times;
        Delays expected;
    };
    const std::optional<double> none;
    const Case cases[] = {
        {"first death", {0}, {1}},
        {"five then give up, give-ups recorded", {0, 1, 2, 3, 4, 5, 6}, {1, 2, 4, 8, 16, none, none}},
        {"oldest left the window", {0, 100, 200, 300, 400, 650}, {1, 2, 4, 8, 16, 16}},
        {"exactly 600 seconds old does not count", {0, 600}, {1, 1}},
        {"just inside the window counts", {0, 599.5}, {1, 2}},
        {"a quiet stretch empties the window", {0, 1, 2, 3, 4, 5, 2000}, {1, 2, 4, 8, 16, none, 1}},
    };
    for (const auto& c : cases) {
        BrainRevival revival;
        EXPECT_EQ(deathsAt(revival, c.times), c.expected) << c.why;
    }
}

TEST(BrainRevival, ResetForgetsEveryDeath) {
    BrainRevival revival;
    deathsAt(revival, {0, 1, 2, 3, 4, 5});
    revival.reset();
    // Deaths at 1 to 5 would still be inside the window at 6, so a delay of 1 shows that reset
    // dropped them all.
    EXPECT_EQ(revival.delay(6), 1.0);
}

} // namespace
} // namespace ombrix
