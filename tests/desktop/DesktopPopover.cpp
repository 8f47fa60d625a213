#include "desktop/DesktopPopover.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace ombrix::test {

namespace {

// Half the side of the square `drawnAt` looks at: the popover's symbols are some twelve pixels wide.
constexpr int kReach = 5;

} // namespace

QPoint DesktopPopover::fromTopRight(const QRect& frame, QPoint offset) {
    return QPoint(frame.right() + 1, frame.top()) + offset;
}

bool DesktopPopover::drawnAt(DesktopSession& session, const QPoint& point) {
    const QList<quint32> square =
        session.x().pixels(QRect(point - QPoint(kReach, kReach), QSize(2 * kReach + 1, 2 * kReach + 1)));
    return !square.isEmpty() && square.count(square.first()) != square.size();
}

std::optional<XDisplay::Window> DesktopPopover::open(DesktopSession& session) {
    EXPECT_EQ(session.launchAgain(), 0);
    std::optional<XDisplay::Window> popover;
    if (!spinUntil([&] { return (popover = session.popover()).has_value(); }, kShows * 4))
        return std::nullopt;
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
    const bool still = spinUntil(
        [&] {
            last = now;
            now = session.popover();
            lastLine = line;
            line = now ? session.x().pixels(QRect(now->frame.left(), now->frame.top() + row, now->frame.width(), 1))
                       : QList<quint32>();
            const bool drawn = !line.isEmpty() && line.count(line.first()) != line.size() && line == lastLine;
            return now && last && now->frame == last->frame && now->frame.height() > row && drawn &&
                   session.x().focus() == now->id;
        },
        kShows * 2);
    return still ? now : std::nullopt;
}

} // namespace ombrix::test
