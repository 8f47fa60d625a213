/*
 * Tests TowerMoments::next, which compares each frame's agent tones with the tones it recorded and
 * returns "out", "soon" or "back" moments. run() feeds a list of steps to one tracker so that each
 * step sees what earlier ones recorded, and compares the moments as "kind=tone" text. The cases
 * cover the first fresh frame only recording, stale frames being ignored, the per-kind quiet
 * period for soon, and the order out, soon, back.
 */
#include "tower/TowerMoments.h"

#include <gtest/gtest.h>

#include <limits>

namespace ombrix {
namespace {

// The wall and return times are fixed offsets from kStart, so the moments' times can be compared
// exactly.
constexpr double kStart = 1'765'000'000'000;
constexpr double kOneMinute = 60'000;
constexpr double kWall = kStart + 5 * 3'600'000.0;
constexpr double kBack = kStart + 9 * 3'600'000.0;

// The label is the upper-cased kind, "a" giving "A", which the expected moments at the end rely
// on.
TowerAgent agent(const QString& kind, const QString& tone) {
    return TowerAgent{kind, kind.toUpper(), tone, kWall, kBack, 2, tone == "out" ? 0 : 1, 0};
}

// A frame measured `age` ms before it is handed over at `now`, with one agent per "kind=tone" pair.
TowerFrame frame(const QStringList& tones, double now, double age = 0) {
    // The frame's moment is `now - age`: a positive age makes it older, a negative one puts it in
    // the future.
    TowerFrame result{now - age, QStringLiteral("calm"), {}, {}, {}};
    for (const auto& pair : tones) {
        // Every pair must contain '=', since both parts are indexed without a check.
        const auto parts = pair.split(QLatin1Char('='));
        result.agents << agent(parts[0], parts[1]);
    }
    return result;
}

QStringList told(const QList<TowerMoment>& moments) {
    QStringList result;
    for (const auto& moment : moments)
        result << moment.kind + "=" + moment.tone;
    return result;
}

// `age` defaults to 0, so a step is fresh unless it says otherwise.
struct Step {
    const char* why;
    QStringList tones;
    double now;
    QStringList moments;
    double age = 0;
};

// One tracker for all steps; `step.now` is both the frame's base moment and the handover time.
void run(const std::vector<Step>& steps, const char* scenario) {
    TowerMoments moments;
    for (const auto& step : steps)
        EXPECT_EQ(told(moments.next(frame(step.tones, step.now, step.age), step.now)), step.moments)
            << scenario << ": " << step.why;
}

// Steps are a millisecond apart. "unknown" leaves out recorded, so the next calm is "back"; a kind
// missing from a frame keeps its tone, so c's out at t+13 reads back at t+15.
TEST(TowerMoments, ToneChangesThatBecomeMoments) {
    const double t = kStart;
    run({{"first fresh frame only records", {"a=calm", "b=out"}, t, {}},
         {"calm to out", {"a=out", "b=out"}, t + 1, {"a=out"}},
         {"out to calm comes back", {"a=calm", "b=out"}, t + 2, {"a=back"}},
         {"out to soon is back, not soon", {"a=calm", "b=soon"}, t + 3, {"b=back"}},
         {"soon to calm says nothing", {"a=calm", "b=calm"}, t + 4, {}},
         {"calm to unknown to calm says nothing", {"a=unknown", "b=calm"}, t + 5, {}},
         {"...", {"a=calm", "b=calm"}, t + 6, {}},
         {"calm to a tone of the engine's says nothing", {"a=Soon", "b=calm"}, t + 7, {}},
         {"that tone to out", {"a=out", "b=calm"}, t + 8, {"a=out"}},
         {"out to unknown keeps out", {"a=unknown", "b=calm"}, t + 9, {}},
         {"so unknown to calm comes back", {"a=calm", "b=calm"}, t + 10, {"a=back"}},
         {"...", {"a=out", "b=calm"}, t + 11, {"a=out"}},
         {"out to a tone of the engine's comes back", {"a=dim", "b=calm"}, t + 12, {"a=back"}},
         {"a kind first seen later only records", {"a=dim", "b=calm", "c=out"}, t + 13, {}},
         {"a kind missing from a frame keeps its tone", {"a=dim"}, t + 14, {}},
         {"...", {"a=dim", "c=calm"}, t + 15, {"c=back"}}},
        "transitions");
}

// 1'800'001 is one millisecond past the 30 minutes the step with 1'800'000 shows to be still
// fresh.
TEST(TowerMoments, StaleFramesNeitherRecordNorStart) {
    const double t = kStart;
    run({{"stale first frame", {"a=calm"}, t, {}, 1'800'001},
         {"the next fresh frame is still the first", {"a=out"}, t + 1, {}},
         {"a stale frame changes nothing", {"a=calm"}, t + 2, {}, 1'800'001},
         {"exactly 30 minutes old is fresh", {"a=calm"}, t + 3, {"a=back"}, 1'800'000},
         {"a frame from the future is fresh", {"a=out"}, t + 4, {"a=out"}, -kOneMinute}},
        "staleness");
    // A new tracker: an empty first frame still counts as the first; with a NaN `now` every age
    // comparison is false, so the frame is stale.
    run({{"a first frame without agents starts the tracker", {}, t, {}},
         {"so the next one tells", {"a=calm"}, t + 1, {}},
         {"...", {"a=out"}, t + 2, {"a=out"}},
         {"an age that compares with nothing is stale", {"a=calm"}, std::numeric_limits<double>::quiet_NaN(), {}}},
        "empty and undefined");
}

// The quiet period runs from the soon told at t + kOneMinute: a soon one millisecond short stays
// silent, one exactly at its end is told, and out is never held back by it.
TEST(TowerMoments, SoonIsToldAtMostOnceInTwoHoursPerKind) {
    const double t = kStart;
    const double quiet = TowerMoments::quietMs;
    run({{"first", {"a=calm", "b=calm"}, t, {}},
         {"a soon", {"a=soon", "b=calm"}, t + kOneMinute, {"a=soon"}},
         {"...", {"a=calm", "b=calm"}, t + 2 * kOneMinute, {}},
         {"again within two hours: quiet", {"a=soon", "b=calm"}, t + 3 * kOneMinute, {}},
         {"another kind is not held by it", {"a=soon", "b=soon"}, t + 4 * kOneMinute, {"b=soon"}},
         {"...", {"a=calm", "b=calm"}, t + 5 * kOneMinute, {}},
         {"a millisecond short of two hours", {"a=soon", "b=calm"}, t + kOneMinute + quiet - 1, {}},
         {"...", {"a=calm", "b=calm"}, t + kOneMinute + quiet - 0.5, {}},
         {"exactly two hours after the first", {"a=soon", "b=calm"}, t + kOneMinute + quiet, {"a=soon"}},
         {"a quiet soon went to out meanwhile", {"a=out", "b=calm"}, t + kOneMinute + quiet + 1, {"a=out"}}},
        "quiet period");
}

// c's out comes first though later in the frame, then b and d's soons in frame order, then a and e
// coming back.
TEST(TowerMoments, OrdersOutThenSoonThenBackKeepingFrameOrderAmongEquals) {
    const double t = kStart;
    run({{"first", {"a=out", "b=calm", "c=calm", "d=calm", "e=out"}, t, {}},
         {"mixed",
          {"a=calm", "b=soon", "c=out", "d=soon", "e=soon"},
          t + 1,
          {"c=out", "b=soon", "d=soon", "a=back", "e=back"}}},
        "order");
    // These two runs differ only in frame order; out is first either way.
    run({{"first", {"b=calm", "a=out"}, t, {}}, {"B out, A back", {"b=out", "a=calm"}, t + 1, {"b=out", "a=back"}}},
        "order, B first in the frame");
    run({{"first", {"a=out", "b=calm"}, t, {}}, {"A back, B out", {"a=calm", "b=out"}, t + 1, {"b=out", "a=back"}}},
        "order, A first in the frame");

    // The moment carries the kind's return time when out, its wall when soon, nothing when back.
    TowerMoments moments;
    // The first call only records the tones.
    moments.next(frame({"a=calm", "b=calm", "c=out"}, t), t);
    // Out carries the return time, soon the wall, back neither.
    const QList<TowerMoment> expected{{"a", "A", "out", kBack}, {"b", "B", "soon", kWall}, {"c", "C", "back", {}}};
    EXPECT_EQ(moments.next(frame({"a=out", "b=soon", "c=calm"}, t + 1), t + 1), expected);
}

} // namespace
} // namespace ombrix
