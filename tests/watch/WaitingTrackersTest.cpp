/*
 * Tests two trackers built on WaitingFrame. OverdueCalls keeps a pending queue whose last entry is
 * the one shown. WaitingMoments reports each newly waiting session once. The helpers build
 * sessions from ids, and known() builds frames with the daemon up, so they count as known.
 */
#include "watch/OverdueCalls.h"
#include "watch/WaitingMoments.h"

#include <gtest/gtest.h>

namespace ombrix {
namespace {

// Session id "s-" plus the id, label Claude and reason question. Summary is optional and the other
// fields are left empty.
WaitingSession waiting(const QString& id, const QString& summary = {}) {
    return WaitingSession{id, "s-" + id, {}, QStringLiteral("Claude"), {}, QStringLiteral("question"), summary,
                          {}, {},        {}};
}

QList<WaitingSession> sessions(const QStringList& ids) {
    QList<WaitingSession> result;
    for (const auto& id : ids)
        result << waiting(id);
    return result;
}

WaitingFrame known(const QStringList& ids) {
    WaitingFrame frame;
    frame.daemon = true;
    frame.sessions = sessions(ids);
    return frame;
}

QStringList idsOf(const QList<WaitingSession>& list) {
    QStringList ids;
    for (const auto& session : list)
        ids << session.id;
    return ids;
}

// The steps show the rules. drop appends the given sessions in reverse order, moving any already
// pending to the end, so dropping [A, B] on an empty queue gives [B, A]. keep removes pending ids
// absent from the frame, never adds or reorders, and answers true only when something was removed.
// opened removes its id and ignores unknown ones.
TEST(OverdueCalls, QueueMovesReportedSessionsToTheEndAndShowsTheLast) {
    // Each step runs on the queue the previous one left.
    enum Op { Drop, Keep, Opened };
    struct Step {
        const char* why;
        Op op;
        QStringList ids; // dropped ids, ids of the waiting frame, or the one opened
        QStringList pending;
        std::optional<bool> changed; // what keep answers
    };
    const Step steps[] = {
        {"keep on an empty queue", Keep, {"A"}, {}, false},
        {"drop [A, B] on an empty queue", Drop, {"A", "B"}, {"B", "A"}, {}},
        {"drop [B]", Drop, {"B"}, {"A", "B"}, {}},
        {"drop nothing", Drop, {}, {"A", "B"}, {}},
        {"keep a frame listing both", Keep, {"C", "B", "A"}, {"A", "B"}, false},
        {"drop [C]", Drop, {"C"}, {"A", "B", "C"}, {}},
        {"opened B, not shown", Opened, {"B"}, {"A", "C"}, {}},
        {"drop [A] moves it", Drop, {"A"}, {"C", "A"}, {}},
        {"keep still lists A and C", Keep, {"A", "C"}, {"C", "A"}, false},
        {"opened an unknown id", Opened, {"Z"}, {"C", "A"}, {}},
        {"keep without A", Keep, {"C"}, {"C"}, true},
        {"drop [A, D]", Drop, {"A", "D"}, {"C", "D", "A"}, {}},
        {"opened A", Opened, {"A"}, {"C", "D"}, {}},
        {"keep an empty frame", Keep, {}, {}, true},
        {"keep an empty frame again", Keep, {}, {}, false},
    };
    OverdueCalls calls;
    EXPECT_FALSE(calls.shown().has_value());
    for (const auto& step : steps) {
        std::optional<bool> changed;
        switch (step.op) {
        case Drop:
            calls.drop(sessions(step.ids));
            break;
        case Keep:
            changed = calls.keep(known(step.ids));
            break;
        case Opened:
            calls.opened(step.ids.value(0));
            break;
        }
        EXPECT_EQ(idsOf(calls.pending()), step.pending) << step.why;
        EXPECT_EQ(changed, step.changed) << step.why;
        // shown() is always the last pending entry, or nothing when the queue is empty.
        EXPECT_EQ(calls.shown() ? std::optional(calls.shown()->id) : std::nullopt,
                  step.pending.isEmpty() ? std::nullopt : std::optional(step.pending.last()))
            << step.why;
    }
}

// drop reverses [C, A] into [A, C]. keep then replaces each pending entry with the frame's copy of
// that id, the first one when an id appears twice, and a replacement alone does not count as a
// change.
TEST(OverdueCalls, KeepTakesTheFramesFresherCopyAndTheFirstOfTwinIds) {
    OverdueCalls calls;
    calls.drop({waiting("C", "old"), waiting("A", "old")});
    WaitingFrame frame = known({});
    frame.sessions = {waiting("A", "first"), waiting("A", "second"), waiting("C", "new")};
    frame.sessions[0].since = 42;
    frame.sessions[0].pid = 7;
    EXPECT_FALSE(calls.keep(frame));
    ASSERT_EQ(calls.pending().size(), 2);
    EXPECT_EQ(calls.pending()[0], frame.sessions[0]);
    EXPECT_EQ(calls.pending()[1], frame.sessions[2]);

    // The engine died: nothing waits any more.
    EXPECT_TRUE(calls.keep(WaitingFrame::none));
    EXPECT_FALSE(calls.shown().has_value());
}

// Frames that are not known are ignored outright, so the next known frame is still treated as the
// first and only records. After that, ids never seen before are told in frame order. An id stays
// seen after it stops waiting, so X coming back is not told again.
TEST(WaitingMoments, TellsEachNewWaitOnceAndOnlyFromKnownFrames) {
    struct Step {
        const char* why;
        WaitingFrame frame;
        QStringList told;
    };
    WaitingFrame unknown = known({"Q"});
    unknown.daemon = false; // and no registry
    WaitingFrame byRegistry = known({"X", "Y", "Z", "W", "R"});
    byRegistry.daemon = false;
    byRegistry.registry = true;
    WaitingFrame registryOff = known({"X", "S"});
    registryOff.daemon = false;
    registryOff.registry = false;
    const Step steps[] = {
        {"a frame that is not known starts nothing", unknown, {}},
        {"the first known frame only records", known({"X", "Y"}), {}},
        {"a new session", known({"X", "Y", "Z"}), {"Z"}},
        {"sessions that stopped waiting are not new when back", known({"Z", "W", "X"}), {"W"}},
        {"known through the registry", byRegistry, {"R"}},
        {"not known: the registry is off and the daemon down", registryOff, {}},
        {"several new ones keep frame order", known({"N2", "X", "N1"}), {"N2", "N1"}},
        {"an empty known frame", known({}), {}},
    };
    WaitingMoments moments;
    for (const auto& step : steps)
        EXPECT_EQ(idsOf(moments.next(step.frame)), step.told) << step.why;
}

// kSeenLimit is 2,000. The set is cut back only when it is already past the limit at the start of
// a call.
TEST(WaitingMoments, ForgetsOldIdsOnlyOnceTheSeenSetHasGrownPastItsLimit) {
    QStringList many;
    // Exactly kSeenLimit ids, so after the first frame the set sits at the limit, not past it.
    for (int i = 0; i < WaitingMoments::kSeenLimit; ++i)
        many << QStringLiteral("old-%1").arg(i);
    WaitingMoments moments;
    moments.next(known(many)); // the first frame: 2,000 ids seen, nothing told
    // At 2,000 the set still grows: this frame's ids join it.
    EXPECT_EQ(idsOf(moments.next(known({"old-0", "new-1", "new-2"}))), (QStringList{"new-1", "new-2"}));
    // Now past the limit: the set becomes this frame's ids alone, after telling what is new.
    EXPECT_EQ(idsOf(moments.next(known({"new-1", "new-3"}))), (QStringList{"new-3"}));
    // So a session seen long ago is told again.
    EXPECT_EQ(idsOf(moments.next(known({"new-1", "old-5", "new-2"}))), (QStringList{"old-5", "new-2"}));
}

} // namespace
} // namespace ombrix
