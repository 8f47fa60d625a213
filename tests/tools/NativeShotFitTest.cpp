/*
 * Tests NativeShotFit::settle, which lays out a start height through a callback, asks a fit
 * function what height it wants, and repeats the layout until the answer holds. The table-driven
 * test expects these results: the height is clamped to 180..720, fractions round up, a missing
 * answer keeps the current height, and the loop stops after six passes. The second test covers the
 * case with no fit function.
 */
#include "tools/NativeShotFit.h"

#include <gtest/gtest.h>

#include <QList>

#include <optional>
#include <vector>

namespace ombrix {
namespace {

// One row of the table: the start height, the scripted answers, and the height and number of
// passes settle must end with.
struct FitCase {
    const char* name;
    double start;
    std::vector<std::optional<double>> answers; // one per pass; the last repeats
    double height;
    int passes;
};

TEST(NativeShotFit, SettlesWithinBoundsAndPasses) {
    const std::vector<FitCase> cases = {
        {"too tall is held at the tallest", 400, {1000}, 720, 3},
        {"exactly the tallest", 400, {720}, 720, 3},
        {"too short is raised to the lowest", 400, {90}, 180, 3},
        {"fractions round up", 400, {365.2}, 366, 3},
        {"already there", 366, {366}, 366, 2},
        {"no answer keeps the start", 365, {std::nullopt}, 365, 2},
        {"an answer after a first unknown", 500, {std::nullopt, 300.5}, 301, 4},
        {"a height that never settles stops at the sixth", 300, {200, 260, 320, 380, 440, 500, 560}, 500, 6},
        {"a sub-point wobble counts as steady", 300, {400.2, 400.9, 400.1}, 401, 3},
    };
    for (const FitCase& c : cases) {
        size_t asked = 0;
        const auto want = [&]() -> std::optional<double> {
            // Past the end of the list the last answer is reused. For {200, 260, …, 560}, the
            // sixth request gets 500 and the loop stops there.
            const auto answer = c.answers[std::min(asked, c.answers.size() - 1)];
            ++asked;
            return answer;
        };
        QList<double> laid;
        const auto outcome = NativeShotFit::settle(c.start, want, [&](double h) { laid << h; });
        EXPECT_EQ(outcome.height, c.height) << c.name;
        EXPECT_EQ(outcome.passes, c.passes) << c.name;
        // Each pass lays out exactly one height, so the callback count must equal the reported
        // passes.
        EXPECT_EQ(laid.size(), c.passes) << c.name;
        // The last height laid out is the one reported, so the layout is left at the settled
        // height.
        EXPECT_EQ(laid.last(), c.height) << c.name;
    }
}

TEST(NativeShotFit, WithoutAFitFunctionMakesTwoPassesAtTheStart) {
    QList<double> laid;
    // An empty fit function still lays out twice at the start height, once to lay out and once to
    // confirm.
    const auto outcome = NativeShotFit::settle(330, {}, [&](double h) { laid << h; });
    EXPECT_EQ(outcome.height, 330);
    EXPECT_EQ(laid, (QList<double>{330, 330}));
}

} // namespace
} // namespace ombrix
