#include "desktop/DesktopPopover.h"
#include "desktop/DesktopSession.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace ombrix {
namespace {

using test::DesktopSession;
using test::XDisplay;
using test::DesktopPopover::kShows;

// The engine of these sessions opens the welcome by itself and reports one running session, so that the tower menu
// offers "All Sessions…".
const QString kFrames = QStringLiteral("desktop/window-frames.json");

// The tower menu's entries from "All Sessions…" down to "Quit Ombrix", which End selects: "Automatic Updates", the
// three switches, the five screens of accounts and computers, "Settings…", "Check for Updates…" and "Made by Corvel".
constexpr int kEntriesAfterAllSessions = 13;

// On the first account's page, scrolled to its end: "Resume on…" of its first conversation, from the popover's
// bottom-right corner; and on the agent page scrolled to its end, the first account's row.
constexpr QPoint kResumeOn(-194, -323);
constexpr QPoint kFirstAccount(-284, -287);
// Wheel notches that bring either page to its end.
constexpr int kToTheEnd = 60;
// The resume panel's height before it lists the computers; it grows once it has.
constexpr int kResumeShortest = 220;
// Its close button, from its top-right corner.
constexpr QPoint kResumeClose(-34, 27);
constexpr int kResumeOpenings = 20;

QPoint fromBottomRight(const QRect& frame, QPoint offset) { return frame.bottomRight() + QPoint(1, 1) + offset; }

// The window's frame, title bar included, once the window manager has said what it drew; none before.
std::optional<QRect> frameOf(DesktopSession& session, const XDisplay::Window& window) {
    const std::optional<QMargins> extents = session.x().frameExtents(window.id);
    if (!extents)
        return std::nullopt;
    return window.frame.marginsAdded(*extents);
}

// A window of ours with the window manager's frame shows, inside the work area, its title bar on the screen; its
// first mapping may still be fitted, so the wait ends once it is inside.
void expectFits(DesktopSession& session, const QString& title) {
    SCOPED_TRACE(title.toStdString());
    std::optional<XDisplay::Window> window;
    ASSERT_TRUE(test::spinUntil([&] { return (window = session.titled(title)).has_value(); }, kShows * 4))
        << session.windows().toStdString();
    const QRect area = session.x().workArea();
    std::optional<QRect> frame;
    const bool inside = test::spinUntil(
        [&] {
            window = session.titled(title);
            frame = window ? frameOf(session, *window) : std::nullopt;
            return frame && area.contains(*frame);
        },
        kShows);
    ASSERT_TRUE(window && frame) << session.windows().toStdString();
    EXPECT_TRUE(inside) << "the frame " << frame->x() << "," << frame->y() << " " << frame->width() << "x"
                        << frame->height() << " leaves the work area " << area.x() << "," << area.y() << " "
                        << area.width() << "x" << area.height();
    EXPECT_GT(window->frame.top() - frame->top(), 0) << "a title bar";
    session.shoot(QStringLiteral("fit-%1-%2").arg(area.height()).arg(title.section(QLatin1Char(' '), 0, 0)));
}

// "All Sessions…" from the tower menu, by the keyboard from its last entry. The entries under it include the accounts'
// switches and screens, which the menu lists once the engine's accounts page has come: a slow start brings it after
// the welcome has opened, and a user reads the menu before choosing.
void openActivity(DesktopSession& session) {
    test::DesktopPopover::awaitAccounts(session);
    if (::testing::Test::HasFatalFailure())
        return;
    const std::optional<XDisplay::Window> icon = session.icon();
    ASSERT_TRUE(icon);
    session.click(icon->frame.center(), 1);
    ASSERT_TRUE(test::spinUntil([&] { return session.menu().has_value(); }, kShows));
    session.key("End");
    for (int i = 0; i < kEntriesAfterAllSessions; ++i)
        session.key("Up");
    session.key("Return");
}

// Where the resume sheet belongs over the popover: its top on the popover's top, centred on it, inside the work area.
QRect hung(const QRect& popover, const QSize& size, const QRect& area) {
    const int x = std::clamp(popover.left() + (popover.width() - size.width()) / 2, area.left(),
                             std::max(area.left(), area.right() + 1 - size.width()));
    const int y = std::clamp(popover.top(), area.top(), std::max(area.top(), area.bottom() + 1 - size.height()));
    return QRect(QPoint(x, y), size);
}

// To the first account's page, at its end, where the popover opens from then on.
void toTheConversations(DesktopSession& session) {
    // Opened once before: the first opening measures its page while it lays out the rows, and changes its height
    // once more after it stood still.
    for (const bool toTheAccount : {false, true}) {
        std::optional<XDisplay::Window> popover = test::DesktopPopover::open(session);
        ASSERT_TRUE(popover) << session.windows().toStdString();
        ASSERT_TRUE(popover = test::DesktopPopover::settled(session, popover->frame.height() / 2));
        if (toTheAccount) {
            const QPoint middle = popover->frame.center();
            session.scroll(middle, kToTheEnd);
            ASSERT_TRUE(test::spinUntil(
                [&] { return test::DesktopPopover::drawnAt(session, fromBottomRight(popover->frame, kFirstAccount)); },
                kShows));
            session.click(fromBottomRight(popover->frame, kFirstAccount), 1);
            // The account's page: its conversations' links are drawn where the agent page has none.
            session.scroll(middle, kToTheEnd);
            ASSERT_TRUE(test::spinUntil(
                [&] { return test::DesktopPopover::drawnAt(session, fromBottomRight(popover->frame, kResumeOn)); },
                kShows))
                << "the first account's conversations";
        }
        session.key("Escape");
        ASSERT_TRUE(test::spinUntil([&] { return !session.popover(); }, kShows));
    }
}

// "Resume on…", opened again and again after the popover opened again: the sheet stands where it belongs once the
// window manager has mapped it and once it has grown, each time, and closing it by its × or by Escape gives the
// keyboard back to the popover.
void checkResumeSheet(DesktopSession& session) {
    toTheConversations(session);
    if (::testing::Test::HasFatalFailure())
        return;
    const QRect area = session.x().workArea();
    for (int opening = 1; opening <= kResumeOpenings; ++opening) {
        const bool byItsClose = opening % 2 == 0;
        SCOPED_TRACE(QStringLiteral("opening %1, closed by %2")
                         .arg(opening)
                         .arg(byItsClose ? QStringLiteral("its ×") : QStringLiteral("Escape"))
                         .toStdString());
        std::optional<XDisplay::Window> popover = test::DesktopPopover::open(session);
        ASSERT_TRUE(popover) << session.windows().toStdString();
        ASSERT_TRUE(popover = test::DesktopPopover::settled(session, popover->frame.height() + kResumeOn.y()));
        session.click(fromBottomRight(popover->frame, kResumeOn), 1);

        std::optional<XDisplay::Window> sheet;
        const bool placed = test::spinUntil(
            [&] {
                sheet = session.sheet();
                return sheet && sheet->frame.height() > kResumeShortest &&
                       sheet->frame == hung(popover->frame, sheet->frame.size(), area);
            },
            kShows);
        ASSERT_TRUE(sheet) << "the resume sheet shows\n" << session.windows().toStdString();
        EXPECT_TRUE(placed) << "the sheet at " << sheet->frame.x() << "," << sheet->frame.y() << " "
                            << sheet->frame.width() << "x" << sheet->frame.height() << " over the popover at "
                            << popover->frame.x() << "," << popover->frame.y() << "\n"
                            << session.windows().toStdString();
        if (opening == 1)
            session.shoot(QStringLiteral("fit-%1-resume").arg(area.height()));

        if (byItsClose)
            session.click(QPoint(sheet->frame.right() + 1, sheet->frame.top()) + kResumeClose, 1);
        else
            session.key("Escape");
        ASSERT_TRUE(test::spinUntil([&] { return !session.sheet(); }, kShows)) << "the sheet closed";
        EXPECT_TRUE(test::spinUntil([&] { return session.x().focus() == popover->id; }, kShows))
            << "the keyboard is the popover's, not 0x" << std::hex << session.x().focus();
        session.key("Escape");
        ASSERT_TRUE(test::spinUntil([&] { return !session.popover(); }, kShows)) << "Escape closes the popover";
    }
}

DesktopSession::Setup onScreen(const QSize& screen) {
    DesktopSession::Setup setup;
    setup.screen = screen;
    setup.frames = kFrames;
    return setup;
}

// Every window of ours lies inside the work area of a small screen and of a usual one, over a bottom panel, its
// title bar on the screen: the welcome, which opens by itself here, and the activity window. They fit under the
// fonts of a desktop too (an entry of its own runs this under Noto), so nothing here finds a row by its place.
TEST(DesktopWindowFit, TheWindowsFitSmallScreens) {
    for (const QSize screen : {QSize(1024, 600), QSize(1280, 800)}) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(screen.width()).arg(screen.height()).toStdString());
        DesktopSession session(DesktopSession::Tray::tint2, onScreen(screen));
        START_OR_SKIP(session);

        expectFits(session, QStringLiteral("Welcome to Ombrix"));
        ASSERT_NO_FATAL_FAILURE(openActivity(session));
        expectFits(session, QStringLiteral("Activity"));
    }
}

// On the small screen, with the welcome and the activity window open, the resume sheet hangs from the popover each
// time it opens.
TEST(DesktopWindowFit, TheResumeSheetHangsFromThePopoverOnASmallScreen) {
    DesktopSession session(DesktopSession::Tray::tint2, onScreen(QSize(1024, 600)));
    START_OR_SKIP(session);
    for (const QString& title : {QStringLiteral("Welcome to Ombrix"), QStringLiteral("Activity")}) {
        if (title == QStringLiteral("Activity")) {
            ASSERT_NO_FATAL_FAILURE(openActivity(session));
        }
        ASSERT_TRUE(test::spinUntil([&] { return session.titled(title).has_value(); }, kShows * 4))
            << title.toStdString() << "\n"
            << session.windows().toStdString();
    }
    checkResumeSheet(session);
}

} // namespace
} // namespace ombrix
