/*
 * Finds and drives the popover through its windows and pixels: open relaunches the program and
 * waits for the window and a non-zero pixel at the refresh button; settled and standingStill wait
 * for a window whose frame, focus and sampled line stay unchanged for kStill; awaitAccounts,
 * toFirstAccount and openSheet build on these with clicks at offsets from the top-right corner.
 * Each wait is bounded by a multiple of kShows, and a failure shows as a gtest failure or an empty
 * result.
 */
#include "desktop/DesktopPopover.h"

#include "support/TestSupport.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

namespace ombrix::test {

namespace {

// Half the side of the square `drawnAt` looks at: the popover's symbols are some twelve pixels wide.
constexpr int kReach = 5;
// The account menu's entries before "Rename": "Refresh this account" and "Copy command".
constexpr int kEntriesBeforeRename = 2;
// How long a popover stands unchanged before it counts as settled.
constexpr std::chrono::milliseconds kStill{500};

} // namespace

QPoint DesktopPopover::fromTopRight(const QRect& frame, QPoint offset) {
    // The corner lies one column past right(), the frame's last pixel: a frame at x 100 and 400
    // wide gives x 500, so kRefresh (-61, 27) lands at (439, top + 27).
    return QPoint(frame.right() + 1, frame.top()) + offset;
}

bool DesktopPopover::drawnAt(DesktopSession& session, const QPoint& point) {
    const QList<quint32> square =
        session.x().pixels(QRect(point - QPoint(kReach, kReach), QSize(2 * kReach + 1, 2 * kReach + 1)));
    // A square of one colour means nothing is drawn there; an empty read counts as nothing too.
    return !square.isEmpty() && square.count(square.first()) != square.size();
}

std::optional<XDisplay::Window> DesktopPopover::open(DesktopSession& session) {
    // A non-zero answer fails the test but does not stop it; the wait for the popover still runs.
    EXPECT_EQ(session.launchAgain(), 0);
    std::optional<XDisplay::Window> popover;
    if (!spinUntil([&] { return (popover = session.popover()).has_value(); }, kShows * 4))
        return std::nullopt;
    // The result of this wait is ignored: the popover is answered even if the toolbar pixel stayed
    // zero.
    spinUntil(
        [&] {
            const QList<quint32> corner = session.x().pixels(QRect(fromTopRight(popover->frame, kRefresh), QSize(1, 1)));
            return !corner.isEmpty() && corner.first() != 0;
        },
        kShows);
    return popover;
}

std::optional<XDisplay::Window> DesktopPopover::settled(DesktopSession& session, int row) {
    std::optional<XDisplay::Window> last;
    std::optional<XDisplay::Window> now;
    QList<quint32> lastLine;
    QList<quint32> line;
    // A page asked for again when it opens may come back a moment after it first showed, and a click while it is
    // being made again can find nothing there: the popover has settled once nothing changed for a while.
    QElapsedTimer unchanged;
    unchanged.start();
    const bool still = spinUntil(
        [&] {
            last = now;
            now = session.popover();
            lastLine = line;
            // One full-width line `row` pixels under the top; with no popover the line is empty
            // and counts as undrawn.
            line = now ? session.x().pixels(QRect(now->frame.left(), now->frame.top() + row, now->frame.width(), 1))
                       : QList<quint32>();
            const bool drawn = !line.isEmpty() && line.count(line.first()) != line.size() && line == lastLine;
            // Every condition must hold against the previous look, and any miss restarts the
            // timer, so the answer needs kStill of unbroken agreement within kShows * 2.
            const bool same = now && last && now->frame == last->frame && now->frame.height() > row && drawn &&
                              session.x().focus() == now->id;
            if (!same)
                unchanged.restart();
            return same && unchanged.elapsed() >= kStill.count();
        },
        kShows * 2);
    return still ? now : std::nullopt;
}

std::optional<XDisplay::Window> DesktopPopover::settled(DesktopSession& session) {
    // Uses the first account's row, 656 pixels under the top, as the depth the page must reach.
    return settled(session, kFirstAccount.y());
}

std::optional<XDisplay::Window>
DesktopPopover::standingStill(const std::function<std::optional<XDisplay::Window>()>& find) {
    std::optional<XDisplay::Window> last;
    std::optional<XDisplay::Window> now;
    QElapsedTimer unchanged;
    unchanged.start();
    const bool still = spinUntil(
        [&] {
            last = now;
            now = find();
            // Only the frame is compared here, not pixels or focus.
            if (!now || !last || now->frame != last->frame)
                unchanged.restart();
            return now && unchanged.elapsed() >= kStill.count();
        },
        kShows * 2);
    return still ? now : std::nullopt;
}

std::optional<XDisplay::Window> DesktopPopover::settledSheet(DesktopSession& session) {
    return standingStill([&session] { return session.sheet(); });
}

void DesktopPopover::awaitAccounts(DesktopSession& session) {
    const std::optional<XDisplay::Window> popover = open(session);
    ASSERT_TRUE(popover) << session.windows().toStdString();
    ASSERT_TRUE(settled(session, kHomeRow)) << "the accounts page\n" << session.windows().toStdString();
    session.key("Escape");
    ASSERT_TRUE(spinUntil([&] { return !session.popover(); }, kShows));
}

void DesktopPopover::toFirstAccount(DesktopSession& session) {
    // Two passes: the first only opens, settles and closes; the second also clicks the first
    // account and checks its menu button is drawn.
    for (const bool toTheAccount : {false, true}) {
        std::optional<XDisplay::Window> popover = open(session);
        ASSERT_TRUE(popover) << session.windows().toStdString();
        popover = settled(session);
        ASSERT_TRUE(popover) << session.windows().toStdString();
        if (toTheAccount) {
            session.click(fromTopRight(popover->frame, kFirstAccount), 1);
            EXPECT_TRUE(
                spinUntil([&] { return drawnAt(session, fromTopRight(popover->frame, kAccountMenu)); }, kShows))
                << "the account's page, with its menu button";
        }
        session.key("Escape");
        ASSERT_TRUE(spinUntil([&] { return !session.popover(); }, kShows));
    }
}

bool DesktopPopover::openSheet(DesktopSession& session, const QRect& popover, Sheet sheet) {
    if (sheet == Sheet::refresh) {
        session.click(fromTopRight(popover, kRefresh), 1);
    } else {
        if (!spinUntil([&] { return drawnAt(session, fromTopRight(popover, kAccountMenu)); }, kShows)) {
            ADD_FAILURE() << "the popover is not on the account's page";
            return false;
        }
        session.click(fromTopRight(popover, kAccountMenu), 1);
        if (!spinUntil([&] { return session.popup().has_value(); }, kShows)) {
            ADD_FAILURE() << "the account menu did not open";
            return false;
        }
        // The <= makes three presses for the two entries before Rename, the first of them
        // highlighting the menu's first entry.
        for (int i = 0; i <= kEntriesBeforeRename; ++i)
            session.key("Down");
        session.key("Return");
    }
    // Both branches end here: success means only that a sheet window appeared, not which sheet it
    // is.
    return spinUntil([&] { return session.sheet().has_value(); }, kShows);
}

} // namespace ombrix::test
