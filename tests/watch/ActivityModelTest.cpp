/*
 * Tests ActivityModel, which holds an accounts store, an optional frame and callbacks for opening
 * a pid, saying goodbye and reading the clock, and builds a fresh page on each page() call.
 * ModelRig wires those callbacks to fields so tests can count what fired and move the clock
 * through `now`. The tests check that frame assignments are announced, that sayGoodbye fires only
 * with leftover items and no busy store action, and that open forwards any pid unchanged.
 */
#include "watch/ActivityModel.h"

#include "ActivityRig.h"

#include <gtest/gtest.h>

namespace ombrix {
namespace {

using namespace std::chrono_literals;
using test::ActivityStore;
using test::kActivityNow;

struct ModelRig {
    ActivityStore store;
    double now = kActivityNow;
    QList<qint32> opened;
    int goodbyes = 0;
    std::optional<bool> actionEnded;
    // Members initialise in declaration order, so `store` must stay above the model that takes its
    // pointer. The lambdas capture `this`, so a ModelRig must not be copied or moved once built.
    ActivityModel model{store.rig.store.get(), test::busyFrame(), [this](qint32 pid) { opened << pid; },
                        [this] { ++goodbyes; }, [this] { return now; }};

    // Starts an accounts action whose answer comes after `delay` of the service's time.
    void startAction(std::chrono::milliseconds delay) {
        store.rig.attachWith(test::fixturePage([](AccountsPageState& page) { page.locale = "en_US"; }));
        // A failing answer held back by `delay` keeps the refresh pending, so the store stays busy
        // until the rig's answer time passes the delay.
        store.rig.transport->answer(500, R"({"error":"slow"})", delay);
        test::keep(store.rig.store->refresh(), &actionEnded);
        ASSERT_TRUE(store.rig.store->busy());
    }
};

TEST(ActivityModel, EveryFrameAssignmentIsAnnouncedAndThePageUsesTheTimeOfItsRead) {
    ModelRig rig;
    int changes = 0;
    QObject::connect(&rig.model, &ActivityModel::frameChanged, [&] { ++changes; });
    EXPECT_TRUE(rig.model.page().read->startsWith("Read "));
    // The reading sits 60'000 ms before kActivityNow, so this clock puts it 360'000 ms old, past
    // the 300'000 ms limit. The prefix changes with no new frame.
    rig.now = kActivityNow + 300'000;
    EXPECT_TRUE(rig.model.page().read->startsWith("Older reading · ")) << "no page is kept between reads";

    // Assigning the frame the model already holds is still announced, and clearing it is announced
    // again, which gives two.
    rig.model.setFrame(rig.model.frame());
    rig.model.setFrame(std::nullopt);
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(rig.model.page().note, "Reading sessions…");
    // Only the store's locale changes, yet the note follows, so the page takes its wording from
    // the store at read time.
    rig.store.speak("fr_FR");
    EXPECT_EQ(rig.model.page().note, "Lecture des sessions…");
}

TEST(ActivityModel, SayGoodbyeAsksOnlyWithItemsToStopAndNoActionRunning) {
    ModelRig rig;
    rig.model.sayGoodbye();
    EXPECT_EQ(rig.goodbyes, 1);

    // A count without items offers nothing to stop.
    AgentsFrame frame = test::busyFrame();
    // Four processes but no items leaves the page without a stop, so this press and the one with
    // no frame are both ignored.
    frame.leftovers.items.clear();
    frame.leftovers.processes = 4;
    rig.model.setFrame(frame);
    rig.model.sayGoodbye();
    rig.model.setFrame(std::nullopt);
    rig.model.sayGoodbye();
    EXPECT_EQ(rig.goodbyes, 1);

    // While an action runs the press is refused, and not kept for later.
    rig.model.setFrame(test::busyFrame());
    rig.startAction(50ms);
    rig.model.sayGoodbye();
    EXPECT_EQ(rig.goodbyes, 1);
    // 60 ms passes the 50 ms delay, so the action ends. Draining events then shows that the
    // earlier refused press was not queued.
    rig.store.rig.passAnswerTime(60ms);
    ASSERT_FALSE(rig.store.rig.store->busy());
    test::drainEvents();
    EXPECT_EQ(rig.goodbyes, 1);
    rig.model.sayGoodbye();
    EXPECT_EQ(rig.goodbyes, 2);
}

TEST(ActivityModel, OpenHandsThePidOn) {
    ModelRig rig;
    rig.model.open(4203);
    rig.model.open(-1);
    EXPECT_EQ(rig.opened, QList<qint32>({4203, -1}));
    // A model built with no frame and empty callbacks.
    ActivityModel bare(rig.store.rig.store.get(), std::nullopt, {}, {});
    bare.open(1);
    bare.sayGoodbye(); // no callbacks installed: nothing happens
}

} // namespace
} // namespace ombrix
