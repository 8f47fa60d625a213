#include "desktop/DesktopPopover.h"
#include "desktop/DesktopSession.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace ombrix {
namespace {

using namespace std::chrono_literals;
using test::DesktopSession;
using test::XDisplay;

using test::DesktopPopover::kShows;
using test::DesktopPopover::kStays;

// The toast's transparent margin round its pill, in points.
constexpr int kMargin = 26;
// How long the engine's frames take to bring the first toast, on a loaded machine with the sanitizers.
constexpr auto kFirstToast = 60s;
// The waiting session's toast comes 7.5 s after the reminder, stays 2.6 s and goes a quarter second later.
constexpr auto kToastComes = 15s;

// One window carries every toast. A reminder comes first, its "Open" at the right end of its pill, and stays; a
// waiting session's toast, narrower, passes over it, and the reminder comes back once it has gone. Each row is a
// desktop a user has: the icon in a tray along the top (trayer, which reserves no strip of the screen) or the bottom
// (tint2, which does), the toast on the panel's side of it, cut to its pill where nothing composites and translucent
// where something does.
//
// Where the reminder stands, a click on the tray icon is still the icon's: its near edge, which the band round the
// pill would reach over, opens the tower menu. And back after the narrower toast, the reminder takes a real click on
// its pill's right end: it goes (the terminal it opens is not found here, which a passing toast says) and does not
// come back.
TEST(DesktopToast, AReminderTakesItsWholePillAfterANarrowerToastAndLeavesTheIconItsClicks) {
    struct Row {
        const char* what;
        DesktopSession::Tray tray;
        DesktopSession::Manager manager;
        bool compositing;
    };
    const Row rows[] = {
        {"openbox, trayer along the top", DesktopSession::Tray::trayer, DesktopSession::Manager::openbox, false},
        {"openbox beside a compositing manager, tint2 along the bottom", DesktopSession::Tray::tint2,
         DesktopSession::Manager::openbox, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        DesktopSession::Setup setup;
        setup.manager = row.manager;
        setup.compositing = row.compositing;
        setup.frames = QStringLiteral("desktop/reminder-then-toast-frames.json");
        DesktopSession session(row.tray, setup);
        START_OR_SKIP(session);
        const std::optional<XDisplay::Window> icon = session.icon();
        ASSERT_TRUE(icon);

        std::optional<XDisplay::Window> reminder;
        ASSERT_TRUE(test::spinUntil([&] { return session.toast().has_value(); }, kFirstToast))
            << session.log().toStdString();
        reminder = test::DesktopPopover::standingStill([&] { return session.toast(); });
        ASSERT_TRUE(reminder) << session.windows().toStdString();
        session.shoot(row.compositing ? QStringLiteral("toast-reminder-bottom") : QStringLiteral("toast-reminder-top"));
        {
            SCOPED_TRACE("a click on the icon's edge beside the reminder");
            const QRect pill = reminder->frame.adjusted(kMargin, kMargin, -kMargin, -kMargin);
            const bool toastBelow = pill.top() > icon->frame.bottom();
            const QPoint edge(icon->frame.center().x(), toastBelow ? icon->frame.bottom() - 1 : icon->frame.top() + 1);
            session.click(edge, 1);
            EXPECT_TRUE(test::spinUntil([&] { return session.menu().has_value(); }, kShows))
                << "the toast took the icon's click\n"
                << session.windows().toStdString();
            session.key("Escape");
            ASSERT_TRUE(test::spinUntil([&] { return !session.menu(); }, kShows));
        }

        std::optional<XDisplay::Window> passing;
        ASSERT_TRUE(test::spinUntil(
            [&] { return (passing = session.toast()) && passing->frame.width() != reminder->frame.width(); },
            kToastComes))
            << "the waiting session's toast\n"
            << session.windows().toStdString();
        ASSERT_EQ(passing->id, reminder->id) << "one window carries both toasts";
        ASSERT_LT(passing->frame.width(), reminder->frame.width());
        ASSERT_TRUE(test::spinUntil(
            [&] { return session.toast() && session.toast()->frame.width() == reminder->frame.width(); }, kToastComes))
            << "the reminder back\n"
            << session.windows().toStdString();
        reminder = test::DesktopPopover::standingStill([&] { return session.toast(); });
        ASSERT_TRUE(reminder);

        SCOPED_TRACE("a click on the right end of the reminder's pill");
        const QRect pill = reminder->frame.adjusted(kMargin, kMargin, -kMargin, -kMargin);
        session.click(QPoint(pill.right() - pill.height() / 2, pill.center().y()), 1);
        // Pressed, the reminder goes at once; the toast that says the terminal is not found passes, and then none.
        EXPECT_TRUE(test::spinUntil([&] { return !session.toast(); }, kToastComes))
            << "the click went through the reminder\n"
            << session.windows().toStdString();
        EXPECT_FALSE(test::spinUntil([&] { return session.toast().has_value(); }, kStays)) << "the reminder came back";
    }
}

} // namespace
} // namespace ombrix
