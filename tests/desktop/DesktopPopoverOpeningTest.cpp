#include "desktop/DesktopPopover.h"
#include "desktop/DesktopSession.h"
#include "support/TestSupport.h"

#include <QHash>
#include <QSet>

#include <gtest/gtest.h>


namespace ombrix {
namespace {

using test::DesktopSession;
using test::XDisplay;

using test::DesktopPopover::kShows;
using test::DesktopPopover::kStays;

// Plasma's kwin hides a utility window that maps while another window of the same program is shown and none of its
// windows is active (a reminder's toast stays on the screen until pressed), and shows it again a moment later, when
// it takes the keyboard. The popover a launch opens beside such a toast goes on opening through it: it ends opaque,
// with the keyboard, and stays open, at every opening.
TEST(DesktopPopoverOpening, OnKwinBesideAStayingToastEveryOpeningEndsOpaqueWithTheKeyboard) {
    DesktopSession::Setup setup;
    setup.manager = DesktopSession::Manager::kwin;
    setup.frames = QStringLiteral("desktop/reminder-frames.json");
    DesktopSession session(DesktopSession::Tray::trayer, setup);
    START_OR_SKIP(session);
    ASSERT_TRUE(test::spinUntil([&] { return session.toast().has_value(); }, kShows))
        << "the reminder's toast\n"
        << session.windows().toStdString();
    // kwin hides about four openings in five so: a few openings show it.
    constexpr int kOpenings = 5;
    for (int opening = 1; opening <= kOpenings; ++opening) {
        SCOPED_TRACE("opening " + std::to_string(opening));
        ASSERT_TRUE(session.toast()) << "the toast stays on the screen";
        ASSERT_EQ(session.launchAgain(), 0);
        std::optional<XDisplay::Window> popover;
        ASSERT_TRUE(test::spinUntil([&] { return (popover = session.popover()).has_value(); }, kShows))
            << session.windows().toStdString();
        EXPECT_TRUE(test::spinUntil(
            [&] { return session.x().focus() == popover->id && session.x().opacity(popover->id) == 1; }, kShows))
            << "opacity " << session.x().opacity(popover->id) << ", the keyboard on 0x" << std::hex
            << session.x().focus() << "\n"
            << session.windows().toStdString();
        EXPECT_FALSE(test::spinUntil([&] { return !session.popover(); }, kStays)) << "it closed by itself";
        session.key("Escape");
        ASSERT_TRUE(test::spinUntil([&] { return !session.popover(); }, kShows)) << session.windows().toStdString();
    }
}

// A launch's popover fades in, and a compositor draws what the X server holds: every step of the fade reaches the
// server as it is set, not the first alone and then all the others at once at its end. Watched at the server, the
// popover's opacity takes several values between nothing and whole as it opens. An opening whose first drawing holds
// the program up (the page read again as it shows, with the sanitizers) jumps most of its fade: most openings show it.
TEST(DesktopPopoverOpening, ALaunchsFadeReachesTheServerStepByStep) {
    DesktopSession session(DesktopSession::Tray::trayer);
    START_OR_SKIP(session);
    // The opacities the server held at each change it told of, window by window.
    QHash<quint32, QList<double>> seen;
    session.x().setPropertyReports("_NET_WM_WINDOW_OPACITY", [&](quint32 window, quint32) {
        seen[window].append(session.x().opacity(window));
    });
    // Steps of 16 ms over 0.12 s: some seven. The values held between 0 and 1, opening by opening: a few, where a
    // fade that reached the server at its end showed one, or two where something else sent it on meanwhile.
    constexpr int kOpenings = 3;
    constexpr int kSteps = 3;
    QStringList counts;
    int faded = 0;
    for (int opening = 1; opening <= kOpenings; ++opening) {
        SCOPED_TRACE("opening " + std::to_string(opening));
        seen.clear();
        ASSERT_EQ(session.launchAgain(), 0);
        std::optional<XDisplay::Window> popover;
        ASSERT_TRUE(test::spinUntil([&] { return (popover = session.popover()).has_value(); }, kShows))
            << session.windows().toStdString();
        ASSERT_TRUE(test::spinUntil([&] { return session.x().opacity(popover->id) == 1; }, kShows));
        QSet<double> steps;
        for (const double value : seen.value(popover->id)) {
            if (value > 0 && value < 1)
                steps.insert(value);
        }
        counts << QString::number(steps.size());
        faded += steps.size() >= kSteps;
        session.key("Escape");
        ASSERT_TRUE(test::spinUntil([&] { return !session.popover(); }, kShows)) << session.windows().toStdString();
    }
    EXPECT_GE(faded, kOpenings - 1) << "values between 0 and 1 the server held, opening by opening: "
                                    << counts.join(' ').toStdString();
}

} // namespace
} // namespace ombrix
