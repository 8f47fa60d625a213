/*
 * Tests how the guide card is placed under another program's window. origin() is pure geometry in
 * lower-left coordinates, clamped to a screen with an 8-point margin; follow() takes the front
 * window only when its process name matches the settings program, and places the card in top-left
 * desktop coordinates on that window's screen. GuidePanel wraps a card in a frameless panel that
 * does not take focus and, while shown, re-reads the front window on a timer to move or hide
 * itself.
 */
#include "lifecycle/GuidePlacement.h"

#include "design/ui/GuideCard.h"
#include "lifecycle/ui/GuidePanel.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QWidget>

#include <gtest/gtest.h>

namespace ombrix {
namespace {

using namespace std::chrono_literals;

// The card size each placement below uses.
const QSizeF kCard(340, 86);

// Worked case: window x 400 width 600 centres at 700, minus half the card (170) gives 530; the
// card's top sits 12 under the window's bottom edge at 300, so its origin y is 300 − 86 − 12 =
// 202. Where that falls off the screen the card goes 16 inside the window instead: 50 + 16 = 66.
TEST(GuidePlacement, HangsTheCardUnderTheWindowWithinTheScreen) {
    const QRectF screen(0, 0, 1440, 875); // lower-left origin: y is the bottom edge
    const struct {
        const char* name;
        QRectF window;
        QPointF origin;
    } cases[] = {
        {"centred under", QRectF(400, 300, 600, 400), QPointF(530, 300 - 86 - 12)},
        {"near the bottom: inside the window", QRectF(400, 50, 600, 400), QPointF(530, 66)},
        {"at the left edge", QRectF(-100, 300, 300, 400), QPointF(8, 202)},
        {"at the right edge", QRectF(1300, 300, 400, 400), QPointF(1440 - 340 - 8, 202)},
        {"rounded to whole points", QRectF(400.3, 300.6, 600, 400), QPointF(530, 203)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GuidePlacement::origin(c.window, kCard, screen), c.origin) << c.name;
    // On an area narrower than the card and its margins the right bound wins.
    EXPECT_EQ(GuidePlacement::origin(QRectF(0, 300, 200, 300), kCard, QRectF(0, 0, 300, 875)).x(), 300 - 340 - 8);
}

TEST(GuidePlacement, FollowsTheSettingsProgramsWindowInDesktopCoordinates) {
    // Two screens side by side; on the first, the second rectangle starts 25 lower and is 25
    // shorter than the first.
    const QList<GuidePlacement::Screen> screens{{QRectF(0, 0, 1440, 900), QRectF(0, 25, 1440, 875)},
                                                {QRectF(1440, 0, 1280, 1024), QRectF(1440, 0, 1280, 1024)}};
    // Process 42 reads as the settings program's name cut to 15 characters, each other process as
    // bash.
    const auto names = [](qint64 pid) {
        return pid == 42 ? QStringLiteral("gnome-control-c") : QStringLiteral("bash");
    };
    const QString settings = GuidePanel::kSettingsProgram;
    // A window 300 points above the bottom: the card's top 12 points under it, centred.
    const auto at =
        GuidePlacement::follow(GuideFrontWindow{42, QRectF(400, 200, 600, 400)}, names, settings, screens, kCard);
    ASSERT_TRUE(at);
    // Top-left y: the window's bottom at 200 + 400 = 600, plus 12, gives 612.
    EXPECT_EQ(*at, QPointF(530, 612));
    // Near the bottom of its screen: inside its lower edge.
    EXPECT_EQ(
        *GuidePlacement::follow(GuideFrontWindow{42, QRectF(400, 480, 600, 400)}, names, settings, screens, kCard),
        QPointF(530, 880 - 16 - 86));
    // On the second screen, kept inside that one.
    EXPECT_EQ(
        GuidePlacement::follow(GuideFrontWindow{42, QRectF(2600, 100, 300, 300)}, names, settings, screens, kCard)->x(),
        1440 + 1280 - 340 - 8);
    // Process 7 is not the settings program, so nothing is placed; nor with no front window, nor
    // with no screens.
    EXPECT_FALSE(
        GuidePlacement::follow(GuideFrontWindow{7, QRectF(400, 200, 600, 400)}, names, settings, screens, kCard));
    EXPECT_FALSE(GuidePlacement::follow(std::nullopt, names, settings, screens, kCard));
    EXPECT_FALSE(GuidePlacement::follow(GuideFrontWindow{42, QRectF(400, 200, 600, 400)}, names, settings, {}, kCard));

    // A 15-character start of the full name matches, as does an equal name; a shorter start and
    // two empty names do not.
    EXPECT_TRUE(GuidePlacement::sameProgram("gnome-control-c", "gnome-control-center"));
    EXPECT_TRUE(GuidePlacement::sameProgram("settings", "settings"));
    EXPECT_FALSE(GuidePlacement::sameProgram("gnome-control", "gnome-control-center"));
    EXPECT_FALSE(GuidePlacement::sameProgram("", ""));
    // processName gives the executable's file name cut to 15 characters, and an empty string for a
    // process id that does not exist.
    EXPECT_EQ(GuidePlacement::processName(QCoreApplication::applicationPid()),
              QCoreApplication::applicationFilePath().section('/', -1).left(15));
    EXPECT_EQ(GuidePlacement::processName(-1), "");
}

TEST(GuidePanel, FollowsOnlyWhileShownAndNeverTakesTheFocus) {
    std::optional<GuideFrontWindow> front;
    int reads = 0;
    // The reader counts its calls, so the test can tell when the panel polls the front window.
    GuidePanel panel(new GuideCard("Turn Ombrix on", "In the list of startup programs"), [&] {
        ++reads;
        return front;
    });
    panel.setProgram([](qint64 pid) { return pid == 42 ? QStringLiteral("gnome-control-c") : QString(); });
    panel.setScreens([] { return QList<GuidePlacement::Screen>{{QRectF(0, 0, 1440, 900), QRectF(0, 0, 1440, 900)}}; });
    QWidget* window = panel.panel();
    // The panel shows without activating, refuses focus, stays on top and has no frame; it takes
    // the card's size.
    EXPECT_TRUE(window->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_TRUE(window->windowFlags() & Qt::WindowDoesNotAcceptFocus);
    EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(window->size(), QSize(340, 86));
    EXPECT_FALSE(panel.isShown());
    EXPECT_EQ(reads, 0);

    front = GuideFrontWindow{42, QRectF(400, 200, 600, 400)};
    panel.show();
    // A second show adds no second timer; the single read so far is the one show makes at once.
    panel.show(); // one timer only
    EXPECT_TRUE(panel.isShown());
    EXPECT_EQ(reads, 1);
    EXPECT_TRUE(window->isVisible());
    // The same position follow() gives for this window.
    EXPECT_EQ(window->pos(), QPoint(530, 612));

    front = GuideFrontWindow{7, QRectF(400, 200, 600, 400)};
    // A window of another program hides the card while the panel still counts as shown and keeps
    // polling.
    ASSERT_TRUE(test::spinUntil([&] { return !window->isVisible(); }, 2s));
    EXPECT_TRUE(panel.isShown());
    front = GuideFrontWindow{42, QRectF(100, 100, 600, 400)};
    ASSERT_TRUE(test::spinUntil([&] { return window->isVisible(); }, 2s));
    // x = 100 + 300 − 170 = 230 and y = 100 + 400 + 12 = 512.
    EXPECT_EQ(window->pos(), QPoint(230, 512));

    panel.hide();
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(panel.isShown()) << "the follow timer stops with the card";
    // After hide, draining events brings no further reads, so the timer is stopped.
    const int after = reads;
    test::drainEvents();
    EXPECT_EQ(reads, after);
}

} // namespace
} // namespace ombrix
