/*
 * Tests Toast's timing, replacement and placement against a fake panel and a fake clock, then
 * checks the real PillView and ToastPanel windows. Harness builds a Toast over a FakePanel whose
 * shared Log records each present, press area, footprint and ordering call. FakeTime holds
 * scheduled steps that only run when a test calls advance. Tests call show, dismiss or click, step
 * the clock across the 2.6 s hold and the 0.25 s before ordering out, and read the log. The
 * PillView tests send synthetic mouse events and use spinUntil to run a live event loop.
 */
#include "design/ui/ToastPanel.h"
#include "design/Pixels.h"
#include "design/Toast.h"
#include "platform/DesktopAppearance.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QWindow>

#include <gtest/gtest.h>

#include <map>

namespace ombrix {
namespace {

using Property = ToastLayer::Property;

// A media clock and main queue that move only when the test says so.
struct FakeTime {
    // Seconds on the fake clock, as Environment::now reports them; only advance moves it.
    double now = 1000;
    // A multimap keeps steps with equal due times in the order they were scheduled, so they also
    // run in that order.
    std::multimap<double, std::function<void()>> due;

    // Runs every step due by now + seconds in time order, setting now to each step's due time
    // first. The loop rereads begin(), so a step scheduled by a running step inside the window
    // also runs in this same call.
    void advance(double seconds) {
        const double until = now + seconds;
        // The 1e-9 slack lets a step fire when the advances add up to its due time but rounding
        // leaves the sum a hair short, as with 2.59 + 0.01 against a 2.6 s hold.
        while (!due.empty() && due.begin()->first <= until + 1e-9) {
            auto step = due.begin();
            // max keeps the clock from stepping backwards if a step's time lies before now.
            now = std::max(now, step->first);
            // The step is moved out and erased before it runs, so a step that schedules more steps
            // never leaves this iterator pointing at a changed map.
            auto run = std::move(step->second);
            due.erase(step);
            run();
        }
        // The clock ends at the full target even when nothing was due.
        now = until;
    }
};

// Records what the Toast asks of its panel instead of drawing.
struct FakePanel : Toast::Panel {
    // Held through a shared_ptr so the harness can keep reading it after the FakePanel itself is
    // moved into the Toast.
    struct Log {
        // Two screens side by side for the placement cases: 1280×800 at scale 2, then 800×600 at
        // scale 1 starting where the first ends.
        QList<Toast::Screen> screens{{QRectF(0, 0, 1280, 800), 2, QRectF()}, {QRectF(1280, 0, 800, 600), 1, QRectF()}};
        QRectF frame;
        std::shared_ptr<const Toast::Composition> composition;
        // Counts present calls, so tests can tell whether a toast was shown again.
        int presented = 0;
        bool front = false;
        QRectF footprint;
        QRectF pill;
        std::function<void()> press;
        // Order of present, front and out calls, checked when a resting toast comes back.
        QStringList events;
    };
    std::shared_ptr<Log> log = std::make_shared<Log>();

    QList<Toast::Screen> screens() const override { return log->screens; }
    // The placement case whose anchor lies on no screen expects contentsScale 3, so this is the
    // scale used there.
    double ownScale() const override { return 3; }
    void present(const QRectF& frame, std::shared_ptr<const Toast::Composition> composition,
                 const QRectF& footprint) override {
        log->frame = frame;
        log->footprint = footprint;
        log->composition = std::move(composition);
        ++log->presented;
        log->events << QStringLiteral("present");
    }
    void setPress(const QRectF& pill, std::function<void()> press) override {
        log->pill = pill;
        log->press = std::move(press);
    }
    void orderFront() override {
        log->front = true;
        log->events << QStringLiteral("front");
    }
    void orderOut() override {
        log->front = false;
        log->events << QStringLiteral("out");
    }
    // Frames are never drawn here; tests read the composition's stage directly.
    void animate() override {}
};

struct Harness {
    FakeTime time;
    std::shared_ptr<FakePanel::Log> panel;
    bool reduceMotion = false;
    std::unique_ptr<Toast> toast;

    Harness() {
        auto fake = std::make_unique<FakePanel>();
        panel = fake->log;
        Toast::Environment environment;
        // Toast reads time only through this, so the fake clock fully controls it.
        environment.now = [this] { return time.now; };
        // Like the event loop's timers, a step goes with its context.
        environment.after = [this](double seconds, const QObject* context, std::function<void()> step) {
            time.due.emplace(time.now + seconds, [context = QPointer<const QObject>(context), step = std::move(step)] {
                if (context)
                    step();
            });
        };
        // Read through a lambda so a test can change it after show and see whether show read it.
        environment.reduceMotion = [this] { return reduceMotion; };
        // A zero-size point at the first screen's top-right corner, used when show gets no anchor.
        environment.anchor = [] { return QRectF(1280, 0, 0, 0); };
        toast = std::make_unique<Toast>(std::move(fake), environment);
    }
    // Runs the pill's click handler the way the panel does: from a copy.
    void click() {
        // A copy, because the handler may clear or replace panel->press while it runs, which would
        // destroy a function called in place.
        auto press = panel->press;
        ASSERT_TRUE(press);
        press();
    }
    // Reads the stage's target opacity, not its value at a time. An arriving toast also samples 0
    // at first but ends opaque, so only a leaving one has 0 here.
    bool leaving() const { return panel->composition && panel->composition->stage.opacity == 0; }
};

// No action label, so this style never stays, even with a handler.
const Toast::Style kPassing{"DONE", "Moved to work", Pixels::calm(), Toast::calmInk()};
// Has an action label, so shown with a handler it stays until clicked or dismissed.
const Toast::Style kStaying{"WAITING", "A session asks", Pixels::waiting(), Toast::soonInk(), "Show"};
// A 24-point icon on the first screen, well inside its edges.
const QRectF kAnchor(1000, 0, 24, 24);

TEST(ToastPanel, APassingToastLeavesAfterItsHoldAndIsOrderedOutAQuarterSecondLater) {
    Harness h;
    h.toast->show(kPassing, kAnchor);
    EXPECT_EQ(h.toast->generation(), 1);
    EXPECT_TRUE(h.panel->front);
    EXPECT_FALSE(h.panel->press) << "a passing toast lets clicks through";
    EXPECT_TRUE(h.panel->composition->stage.animations.contains(Property::scale)) << "it arrives";
    // The toast arrives from transparent: sampled at its own show time, its opacity is 0.
    EXPECT_DOUBLE_EQ(h.panel->composition->stage.at(h.time.now).opacity, 0);

    // Shown at 1000, the hold ends at 1002.6: 2.59 s is just short of it and 0.01 more reaches it.
    h.time.advance(2.59);
    EXPECT_FALSE(h.leaving());
    h.time.advance(0.01);
    EXPECT_TRUE(h.leaving());
    EXPECT_TRUE(h.panel->front);
    // Ordering out comes 0.25 s after the leave began, at 1002.85. The leave changes the shown
    // stage without another present, so presented stays 1.
    h.time.advance(0.24);
    EXPECT_TRUE(h.panel->front);
    h.time.advance(0.01);
    EXPECT_FALSE(h.panel->front);
    EXPECT_EQ(h.panel->presented, 1);
}

// The first toast is shown at 1000 and the second at 1002. The first hold falls due at 1002.6,
// inside the 0.7 s advance, and must change nothing. The second's hold ends at 1004.6 and it is
// ordered out at 1004.85, which is 1002.7 + 1.9 + 0.25.
TEST(ToastPanel, ASecondShowReplacesTheFirstAtOnceAndTheFirstHoldDoesNothing) {
    Harness h;
    h.toast->show(kPassing, kAnchor);
    h.time.advance(2);
    const Toast::Style second{"AGAIN", "Another word", Pixels::out(), Toast::outInk()};
    h.toast->show(second, kAnchor);
    const auto shown = h.panel->composition;
    h.time.advance(0.7); // the first toast's hold falls due here
    EXPECT_EQ(h.panel->composition, shown);
    EXPECT_FALSE(h.leaving());
    EXPECT_TRUE(h.panel->front);
    h.time.advance(1.9 + 0.25);
    EXPECT_FALSE(h.panel->front);
}

TEST(ToastPanel, AStayingToastReturnsUnderItsFirstAnchorOnceAPassingOneHasLeft) {
    Harness h;
    int pressed = 0;
    h.toast->show(kStaying, kAnchor, [&] { ++pressed; });
    EXPECT_TRUE(h.toast->staying());
    EXPECT_TRUE(h.panel->press);
    // The pill sits 26 points in from every side of a 104-point-high frame, so it is 52 high and
    // 52 narrower than the frame.
    EXPECT_EQ(h.panel->pill, QRectF(26, 26, h.panel->composition->size.width() - 52, 52));
    const QRectF stayingFrame = h.panel->frame;
    h.time.advance(30);
    EXPECT_TRUE(h.panel->front) << "no timer for a staying toast";

    // A passing toast under a different anchor covers the staying one. While it shows, staying()
    // is false and clicks pass through.
    h.toast->show(kPassing, QRectF(200, 0, 24, 24));
    EXPECT_FALSE(h.toast->staying());
    EXPECT_FALSE(h.panel->press);
    h.time.advance(2.6 + 0.25);
    // Once the passing toast is ordered out, the staying one is presented again in its own first
    // frame and arrives afresh.
    EXPECT_EQ(h.panel->events.mid(h.panel->events.size() - 3), (QStringList{"out", "present", "front"}));
    EXPECT_TRUE(h.toast->staying());
    EXPECT_EQ(h.panel->frame, stayingFrame);
    EXPECT_FALSE(h.leaving());
    EXPECT_DOUBLE_EQ(h.panel->composition->stage.at(h.time.now).opacity, 0) << "with a new arrival";
    EXPECT_EQ(pressed, 0);
}

// Staying, then passing, then dismiss: the two shows are the only presents, and the resting toast
// is never shown again.
TEST(ToastPanel, DismissWhileAPassingToastCoversARestingOneKeepsItFromComingBack) {
    Harness h;
    h.toast->show(kStaying, kAnchor, [] {});
    h.toast->show(kPassing, kAnchor);
    h.toast->dismiss();
    EXPECT_FALSE(h.toast->hasResting());
    EXPECT_FALSE(h.leaving()) << "the passing toast leaves at its time";
    h.time.advance(2.6 + 0.25);
    EXPECT_FALSE(h.panel->front);
    EXPECT_EQ(h.panel->presented, 2);
}

TEST(ToastPanel, AClickOnAStayingToastTakesItAwayThenRunsTheHandlerOnce) {
    Harness h;
    QStringList order;
    // The handler records whether the leave had already begun when it ran.
    h.toast->show(kStaying, kAnchor, [&] {
        order << (h.leaving() ? QStringLiteral("pressed after leaving") : QStringLiteral("pressed too soon"));
    });
    h.time.advance(1);
    h.click();
    EXPECT_EQ(order, QStringList{"pressed after leaving"});
    EXPECT_FALSE(h.panel->press) << "no second click";
    EXPECT_FALSE(h.toast->staying());
    EXPECT_FALSE(h.toast->hasResting());
    // The leave began at the click at 1001, so the window goes 0.25 s later.
    h.time.advance(0.24);
    EXPECT_TRUE(h.panel->front);
    h.time.advance(0.01);
    EXPECT_FALSE(h.panel->front);
    h.time.advance(10);
    EXPECT_EQ(h.panel->presented, 1) << "nothing comes back";
    EXPECT_EQ(order.size(), 1);
}

// A toast stays only when it has both an action and a handler. The staying style without a handler
// still draws its button, but takes no clicks.
TEST(ToastPanel, AnActionWithoutAHandlerOrAHandlerWithoutAnActionMakesAPassingToast) {
    struct Case {
        const char* name;
        Toast::Style style;
        bool withHandler;
        bool button;
    };
    const Case cases[] = {
        {"action, no handler", kStaying, false, true},
        {"handler, no action", kPassing, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        int pressed = 0;
        h.toast->show(c.style, kAnchor, c.withHandler ? std::function<void()>([&] { ++pressed; }) : nullptr);
        EXPECT_EQ(h.panel->composition->button.has_value(), c.button);
        EXPECT_FALSE(h.toast->staying());
        EXPECT_FALSE(h.toast->hasResting());
        EXPECT_FALSE(h.panel->press);
        h.time.advance(2.6 + 0.25);
        EXPECT_FALSE(h.panel->front);
        EXPECT_EQ(pressed, 0);
    }
}

TEST(ToastPanel, DismissingAStayingToastTakesItAwayForGood) {
    Harness h;
    h.toast->show(kStaying, kAnchor, [] {});
    h.toast->dismiss();
    // One show and one dismiss give generation 2. A second dismiss with nothing staying leaves it
    // there.
    EXPECT_EQ(h.toast->generation(), 2);
    EXPECT_TRUE(h.leaving());
    h.toast->dismiss(); // nothing on screen stays: only forgets
    EXPECT_EQ(h.toast->generation(), 2);
    h.time.advance(0.25);
    EXPECT_FALSE(h.panel->front);
}

// Motion is read once at show: only opacity animates, on arrival and on leaving at 2.6 s, even
// though reduceMotion is false by then.
TEST(ToastPanel, ReducedMotionIsReadAtShowAndOnlyFadesTheToast) {
    Harness h;
    h.reduceMotion = true;
    h.toast->show(kPassing, kAnchor);
    h.reduceMotion = false;
    EXPECT_EQ(h.panel->composition->stage.animations.keys(), QList<Property>{Property::opacity});
    h.time.advance(2.6);
    EXPECT_EQ(h.panel->composition->stage.animations.keys(), QList<Property>{Property::opacity});
}

TEST(ToastPanel, PendingStepsOfAToastThatIsGoneDoNothing) {
    Harness h;
    h.toast->show(kPassing, kAnchor);
    // The Toast is destroyed with its hold and order-out steps still pending. The harness's after
    // skips them once their context is gone.
    h.toast.reset();
    h.time.advance(5);
    SUCCEED();
}

// The frame is the pill plus 26 points on every side. Centred, an anchor centred at 612 puts a
// 300-wide frame at 462. Near an edge, the pill's end is held 8 points inside: 1280 − 8 + 26 − 300
// = 998. Wider than the screen, the right end still wins, giving −102. On no screen, the frame is
// centred with no clamp and uses the panel's own scale, 3.
TEST(ToastPanel, PlacesThePillUnderTheAnchorAndKeepsItEightPointsInsideTheScreen) {
    struct Case {
        const char* name;
        QRectF anchor;
        double width;
        double expectedX;
        double scale;
    };
    const Case cases[] = {
        {"centred", QRectF(600, 0, 24, 24), 300, 612 - 150, 2},
        {"10 points from the right edge", QRectF(1260, 0, 20, 24), 300, 1280 - 300 + 26 - 8, 2},
        {"near the left edge", QRectF(0, 0, 20, 24), 300, 0 - 26 + 8, 2},
        {"wider than the screen", QRectF(600, 0, 24, 24), 1400, 1280 - 1400 + 26 - 8, 2},
        {"on the second screen", QRectF(2070, 0, 20, 24), 300, 2080 - 300 + 26 - 8, 1},
        {"on no screen", QRectF(5000, 0, 20, 24), 300, 5010 - 150, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        // The first screen the anchor touches, or none.
        std::optional<Toast::Screen> screen;
        for (const auto& s : h.panel->screens)
            if (!screen && s.frame.intersects(c.anchor))
                screen = s;
        const QRectF frame = Toast::place(QSizeF(c.width, 104), c.anchor, screen);
        EXPECT_DOUBLE_EQ(frame.x(), c.expectedX);
        // The pill's top edge lies 6 points below the anchor.
        EXPECT_DOUBLE_EQ(frame.y() + 26, c.anchor.bottom() + 6);

        h.toast->show(kPassing, c.anchor);
        EXPECT_DOUBLE_EQ(h.panel->frame.y() + 26, c.anchor.bottom() + 6);
        EXPECT_DOUBLE_EQ(h.panel->composition->letters.first().contentsScale, c.scale) << "the screen's scale";
    }
}

// Above or below the anchor, the pill keeps 6 points from it and stays inside the free area. Under
// a top icon ending at 23, the pill top is 29. Above a bottom icon at 774, it is 774 − 6 − 52 =
// 716. When that would cross a free area ending at 760, the pill's bottom is clamped to 760,
// giving a top of 708.
TEST(ToastPanel, StandsOnThePanelsSideInsideTheScreensFreeArea) {
    // A 1280 × 800 screen; a 30-point panel at the bottom reserves its strip, a 24-point one at the top may not.
    const QRectF frame(0, 0, 1280, 800);
    struct Case {
        const char* name;
        QRectF anchor;
        QRectF available;
        double pillTop;
    };
    const Case cases[] = {
        {"a top panel that reserves its strip: 6 points under the icon", QRectF(1000, 1, 22, 22),
         QRectF(0, 24, 1280, 776), 29},
        {"a top panel that does not", QRectF(1000, 1, 22, 22), frame, 29},
        {"a bottom panel: 6 points above the icon", QRectF(1000, 774, 22, 22), QRectF(0, 0, 1280, 770),
         774 - 6 - 52},
        {"a bottom panel whose icon reaches below the free area's edge", QRectF(1000, 772, 22, 30),
         QRectF(0, 0, 1280, 760), 760 - 52},
        {"a click point low on the screen", QRectF(640, 700, 0, 0), frame, 700 - 6 - 52},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QRectF placed = Toast::place(QSizeF(300, 104), c.anchor, Toast::Screen{frame, 1, c.available});
        // The pill is the placed frame less its 26-point margins.
        const QRectF pill = placed.adjusted(26, 26, -26, -26);
        EXPECT_DOUBLE_EQ(pill.top(), c.pillTop);
        EXPECT_TRUE(c.available.contains(pill));
        EXPECT_FALSE(pill.intersects(c.anchor)) << "never over the icon";

        // The toast covers its pill and a band around it, where a staying one takes the pointer, but never the
        // panel's strip: the tray icon beside the toast keeps its clicks.
        Harness h;
        // One screen carrying this case's free area, so the real show path places the toast the
        // same way.
        h.panel->screens = {Toast::Screen{frame, 1, c.available}};
        h.toast->show(kStaying, c.anchor, [] {});
        // Footprint and pill come in frame coordinates; moving them by the frame's origin gives
        // screen coordinates for comparing with the free area.
        const QRectF covered = h.panel->footprint.translated(h.panel->frame.topLeft());
        const QRectF shownPill = h.panel->pill.translated(h.panel->frame.topLeft());
        EXPECT_TRUE(covered.contains(shownPill));
        EXPECT_TRUE(c.available.contains(covered))
            << covered.top() << "-" << covered.bottom() << " beside a free area ending at " << c.available.bottom();
        EXPECT_FALSE(covered.intersects(c.anchor)) << "never over the icon";
        EXPECT_GT(covered.width(), shownPill.width()) << "the band around the pill";
    }
    // Left and right, the pill keeps 8 points from the free area's edges, not the whole screen's.
    const QRectF narrowed(100, 0, 1080, 770);
    // With a free area from 100 to 1180, the pill's right end stops at 1172 and its left end at
    // 108.
    const QRectF right = Toast::place(QSizeF(300, 104), QRectF(1250, 774, 22, 22), Toast::Screen{frame, 1, narrowed});
    EXPECT_DOUBLE_EQ(right.right() - 26, 1180 - 8);
    const QRectF left = Toast::place(QSizeF(300, 104), QRectF(90, 774, 22, 22), Toast::Screen{frame, 1, narrowed});
    EXPECT_DOUBLE_EQ(left.left() + 26, 100 + 8);
}

TEST(ToastPanel, WithoutAnAnchorTheFallbackCornerIsUsed) {
    Harness h;
    h.toast->show(kPassing);
    const double width = h.panel->composition->size.width();
    // The fallback is the top-right corner of the first screen: the pill's right end 8 points inside it.
    EXPECT_DOUBLE_EQ(h.panel->frame.x(), 1280 - width + 26 - 8);
    EXPECT_DOUBLE_EQ(h.panel->frame.y(), 6 - 26);
}

// A press carries the left button as held; a release carries no held buttons.
QMouseEvent mouse(QEvent::Type type, const QPointF& at) {
    return QMouseEvent(type, at, at, Qt::LeftButton, type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                       Qt::NoModifier);
}

TEST(PillView, OnlyAClickOnThePillRunsThePressAndOnlyWhenThereIsOne) {
    PillView view;
    view.resize(300, 104);
    // Without a press handler the view lets input through, takes no focus and shows without
    // activating.
    EXPECT_TRUE(view.windowFlags().testFlag(Qt::WindowTransparentForInput));
    EXPECT_TRUE(view.windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(view.testAttribute(Qt::WA_ShowWithoutActivating));
    int pressed = 0;
    view.setPress(QRectF(26, 26, 248, 52), [&] { ++pressed; });
    EXPECT_FALSE(view.windowFlags().testFlag(Qt::WindowTransparentForInput));
    struct Case {
        QPointF at;
        int expected;
    };
    // The pill's middle, (27, 27) just inside the press rectangle's corner, a point in the left
    // margin, and one below the pill.
    const Case cases[] = {{{150, 52}, 1}, {{27, 27}, 1}, {{10, 52}, 0}, {{150, 90}, 0}};
    for (const Case& c : cases) {
        pressed = 0;
        auto down = mouse(QEvent::MouseButtonPress, c.at);
        auto up = mouse(QEvent::MouseButtonRelease, c.at);
        QCoreApplication::sendEvent(&view, &down);
        QCoreApplication::sendEvent(&view, &up);
        EXPECT_EQ(pressed, c.expected) << c.at.x() << "," << c.at.y();
    }
    // Clearing the handler makes the view transparent to input again. A lone release then runs
    // nothing.
    view.setPress(QRectF(26, 26, 248, 52), nullptr);
    EXPECT_TRUE(view.windowFlags().testFlag(Qt::WindowTransparentForInput));
    pressed = 0;
    auto up = mouse(QEvent::MouseButtonRelease, QPointF(150, 52));
    QCoreApplication::sendEvent(&view, &up);
    EXPECT_EQ(pressed, 0);
}

// Unmanaged (sway), the toast would map above the open tower menu beside the same icon: it shows once the menu closes,
// unless it went meanwhile. Managed, it shows at once, under the menu.
TEST(PillView, UnmanagedItWaitsForAnOpenMenuToClose) {
    QMenu menu;
    menu.addAction(QStringLiteral("Refresh Accounts"));
    const struct {
        const char* why;
        bool unmanaged;
        bool goesWhileWaiting;
        bool shownWithTheMenu;
        bool shownAfter;
    } cases[] = {
        {"unmanaged", true, false, false, true},
        {"unmanaged, gone before the menu closes", true, true, false, false},
        {"managed", false, false, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // The second argument makes the view unmanaged, which sets the bypass-window-manager hint.
        PillView view(nullptr, c.unmanaged);
        EXPECT_EQ(view.windowFlags().testFlag(Qt::X11BypassWindowManagerHint), c.unmanaged);
        view.resize(300, 104);
        menu.popup(QPoint(900, 30));
        // Waits until the menu really is the active popup before asking the view to show.
        ASSERT_TRUE(test::spinUntil([&] { return QApplication::activePopupWidget() == &menu; }));
        view.orderFront();
        EXPECT_EQ(view.isVisible(), c.shownWithTheMenu);
        if (c.goesWhileWaiting)
            view.orderOut();
        menu.close();
        // The result is not asserted: in the case where the toast went while waiting, it must stay
        // hidden, and this just gives it 200 ms to appear.
        test::spinUntil([&] { return view.isVisible(); }, std::chrono::milliseconds(200));
        EXPECT_EQ(view.isVisible(), c.shownAfter);
        view.orderOut();
    }
    // Nothing open: it shows at once.
    PillView view(nullptr, true);
    view.resize(300, 104);
    view.orderFront();
    EXPECT_TRUE(view.isVisible());
}

// The window system minimized the toast's window (a click on a task bar's entry, kwin): the next toast shows on the
// screen, not minimized, whether the window was taken away between the two or not.
TEST(PillView, AToastShownAgainClearsTheWindowSystemsMinimize) {
    for (const bool orderedOut : {false, true}) {
        SCOPED_TRACE(orderedOut ? "ordered out between" : "replaced while shown");
        PillView view;
        view.resize(300, 104);
        view.orderFront();
        ASSERT_TRUE(view.isVisible());
        // Minimizes the window the way a window system would, then waits up to 2 s for the state
        // to arrive.
        view.windowHandle()->setWindowStates(Qt::WindowMinimized);
        ASSERT_TRUE(test::spinUntil([&] { return view.isMinimized(); }, std::chrono::seconds(2)));
        if (orderedOut)
            view.orderOut();
        view.orderFront();
        EXPECT_TRUE(view.isVisible());
        EXPECT_FALSE(view.isMinimized());
        EXPECT_FALSE(view.windowHandle()->windowStates().testFlag(Qt::WindowMinimized));
    }
}

TEST(ToastPanel, TheRealPanelShowsTheToastAndDrawsItsFramesUntilItRests) {
    const QRectF anchor(600, 0, 24, 24);
    auto panel = std::make_unique<ToastPanel>();
    // Taken before the panel is moved into the Toast, since the unique_ptr is empty afterwards.
    PillView& host = panel->host();
    DesktopAppearance appearance;
    Toast staying(std::move(panel), Toast::Environment::system(appearance));
    bool pressed = false;
    staying.show(kStaying, anchor, [&] { pressed = true; });
    EXPECT_TRUE(host.isVisible());
    EXPECT_TRUE(host.pressable());
    EXPECT_TRUE(host.animating());
    EXPECT_TRUE(test::spinUntil([&] { return !host.animating(); }, std::chrono::seconds(5)));
    // Saved so the resting toast can be looked at.
    host.grab().save(test::outputPath(QStringLiteral("toast/panel-staying.png")));
    auto down = mouse(QEvent::MouseButtonPress, host.pill().center());
    auto up = mouse(QEvent::MouseButtonRelease, host.pill().center());
    QCoreApplication::sendEvent(&host, &down);
    QCoreApplication::sendEvent(&host, &up);
    // The click runs the handler, clears the press area and starts the leave. The window hides
    // within 5 s.
    EXPECT_TRUE(pressed);
    EXPECT_FALSE(host.pressable());
    EXPECT_TRUE(test::spinUntil([&] { return !host.isVisible(); }, std::chrono::seconds(5)));
}

// The window is cut to what the toast covers, its pill and the band round it, so that no window manager's frame takes
// the clicks its margins let through; without a compositing manager, to the pill as it shows.
TEST(PillView, TheWindowIsCutToThePillsBandAndWithoutACompositingManagerToThePillAsItShows) {
    const QRectF anchor(600, 0, 24, 24);
    for (const bool compositing : {true, false}) {
        SCOPED_TRACE(compositing ? "compositing" : "no compositing manager");
        auto panel = std::make_unique<ToastPanel>();
        PillView& host = panel->host();
        // Replaces the compositing check, so both paths run on any display.
        host.setCompositing([compositing] { return compositing; });
        DesktopAppearance appearance;
        Toast toast(std::move(panel), Toast::Environment::system(appearance));
        toast.show(kPassing, anchor);
        // Only without a compositing manager does the window follow the pill's shape.
        EXPECT_EQ(host.shaped(), !compositing);
        ASSERT_TRUE(test::spinUntil([&] { return !host.animating(); }, std::chrono::seconds(5)));
        // The pill in window pixels: 26 in from each side, 52 high.
        const QRect pill = QRectF(26, 26, host.width() - 52, 52).toAlignedRect();
        if (compositing) {
            const QRect cut = host.mask().boundingRect();
            EXPECT_EQ(host.mask().rectCount(), 1);
            EXPECT_TRUE(cut.contains(pill));
            // With compositing, the mask is one rectangle holding the pill and reaching at most 14
            // pixels beyond it.
            EXPECT_TRUE(pill.adjusted(-14, -14, 14, 14).contains(cut)) << "the margins are cut away";
            continue;
        }
        // The capsule at rest: its middle and the middles of its round ends, not the margins or the corners.
        const QRegion shape = host.mask();
        EXPECT_TRUE(pill.adjusted(-1, -1, 1, 1).contains(shape.boundingRect()));
        EXPECT_GE(shape.boundingRect().width(), pill.width() - 2);
        for (const QPoint inside : {pill.center(), QPoint(pill.left() + 2, pill.center().y()),
                                    QPoint(pill.right() - 2, pill.center().y())})
            EXPECT_TRUE(shape.contains(inside)) << inside.x() << "," << inside.y();
        // A margin point, two points just inside the pill rectangle's corners where the round ends
        // do not reach, and one 4 pixels above the pill.
        for (const QPoint outside : {QPoint(4, 4), pill.topLeft() + QPoint(1, 1), pill.bottomRight() - QPoint(1, 1),
                                     QPoint(pill.center().x(), pill.top() - 4)})
            EXPECT_FALSE(shape.contains(outside)) << outside.x() << "," << outside.y();
    }
}

} // namespace
} // namespace ombrix
