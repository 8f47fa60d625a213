#include "platform/ui/WindowPlacement.h"

#include "platform/PlayedSway.h"
#include "platform/SwayMoves.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QScopeGuard>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace ombrix {
namespace {

using namespace std::chrono_literals;

constexpr const char* kDone = R"([{"success": true}])";

// The command that moves `window` to `where`, as sway reads it.
QByteArray moveAsked(const QWidget& window, const QPoint& where) {
    const QByteArray command = QByteArrayLiteral("[id=") + QByteArray::number(window.windowHandle()->winId()) +
                               QByteArrayLiteral("] move absolute position ") + QByteArray::number(where.x()) + ' ' +
                               QByteArray::number(where.y());
    QByteArray framed("i3-ipc");
    const quint32 header[] = {quint32(command.size()), 0};
    framed.append(reinterpret_cast<const char*>(header), sizeof header);
    return framed + command;
}

// The window manager has the window at `where` and says so, as sway does when it centres a window or obeys a move.
bool managerPuts(QWidget& window, const QPoint& where) {
    window.windowHandle()->setGeometry(QRect(where, window.size()));
    return test::spinUntil([&] { return window.geometry().topLeft() == where; }, 5s);
}

bool shown(QWidget& window) {
    window.show();
    return test::spinUntil([&] { return window.windowHandle() && window.windowHandle()->isExposed(); }, 5s);
}

// The popover as sway treats it: centred when it maps and whenever it asks for another size, so it is moved back to
// where it was put each time, until sway has it there. A move the user makes after that stays.
TEST(WindowPlacement, OnSwayAFramelessWindowGoesBackWhereItWasPutUntilSwayHasItThere) {
    test::PlayedSway sway;
    SwayMoves moves(sway.path(), 2s);
    QWidget popover(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    const QRect where(372, 26, 420, 300);
    const QPoint centre(190, 150);
    // The popover's next move, and it alone.
    const auto movedTo = [&](const QPoint& place) {
        const QByteArray move = moveAsked(popover, place);
        sway.answerWith(kDone, std::nullopt, 0);
        return sway.takeAskedAtLeast(move) == move.toStdString();
    };
    // Another window of ours, shown anew and moved by sway: its command comes next unless the popover asked for a
    // move since.
    QWidget other(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    int probes = 0;
    const auto askedNothingMore = [&] {
        other.hide();
        const QRect place(600 + ++probes, 26, 100, 50);
        WindowPlacement::put(other, place, &moves);
        if (!shown(other) || !managerPuts(other, QPoint(0, probes)))
            return false;
        const QByteArray move = moveAsked(other, place.topLeft());
        sway.answerWith(kDone, std::nullopt, 0);
        return sway.takeAskedAtLeast(move) == move.toStdString();
    };

    WindowPlacement::put(popover, where, &moves);
    ASSERT_TRUE(shown(popover));
    ASSERT_TRUE(managerPuts(popover, centre));
    EXPECT_TRUE(movedTo(where.topLeft()));
    ASSERT_TRUE(managerPuts(popover, where.topLeft()));

    // The user moves it: it stays.
    ASSERT_TRUE(managerPuts(popover, QPoint(20, 40)));
    EXPECT_TRUE(askedNothingMore());

    // It grows: sway centres it again, and it goes back to its new place. A report of an older place that comes in
    // after the command is answered by another move.
    const QRect taller(372, 26, 420, 360);
    WindowPlacement::put(popover, taller, &moves);
    ASSERT_TRUE(managerPuts(popover, QPoint(190, 120)));
    EXPECT_TRUE(movedTo(taller.topLeft()));
    ASSERT_TRUE(managerPuts(popover, centre));
    EXPECT_TRUE(movedTo(taller.topLeft()));
    ASSERT_TRUE(managerPuts(popover, taller.topLeft()));

    // Shown again, it is a new window to sway, centred again. A manager that never obeys is asked a few times, not
    // for ever.
    popover.hide();
    ASSERT_TRUE(shown(popover));
    for (const int y : {120, 121, 120}) {
        ASSERT_TRUE(managerPuts(popover, QPoint(190, y)));
        EXPECT_TRUE(movedTo(taller.topLeft())) << y;
    }
    ASSERT_TRUE(managerPuts(popover, QPoint(190, 121)));
    EXPECT_TRUE(askedNothingMore()) << "three moves in all since it was shown";
    // Each placing may move it again. Shown, the window asks the window system for its new size alone: sway
    // centres a window on any request of it, also one it reads after a command that moved the window. sway is asked
    // for the place once the window system has answered (here at once, where the window was).
    WindowPlacement::put(popover, where, &moves);
    EXPECT_EQ(popover.windowHandle()->position(), QPoint(190, 121)) << "the place goes to sway alone";
    EXPECT_EQ(popover.windowHandle()->size(), where.size());
    EXPECT_TRUE(movedTo(where.topLeft()));
    ASSERT_TRUE(managerPuts(popover, centre));
    EXPECT_TRUE(movedTo(where.topLeft()));
}

// Only windows sway manages and draws no frame around are moved, and only where sway centres windows. sway draws
// a framed window's title bar outside it, so a move would put the frame's corner at the window's place, and it
// leaves menus where they are put.
TEST(WindowPlacement, OnlyUnframedWindowsSwayManagesAreMovedAndOnlyOnSway) {
    test::PlayedSway sway;
    SwayMoves moves(sway.path(), 2s);
    test::PlayedSway otherSway;
    const QByteArray wasSock = qgetenv("SWAYSOCK");
    const QByteArray wasWayland = qgetenv("WAYLAND_DISPLAY");
    const auto restore = qScopeGuard([&] {
        qputenv("SWAYSOCK", wasSock);
        qputenv("WAYLAND_DISPLAY", wasWayland);
    });
    // A Wayland session with sway, where the program runs on another platform than XWayland: nothing goes to sway.
    qputenv("SWAYSOCK", QFile::encodeName(otherSway.path()));
    qputenv("WAYLAND_DISPLAY", "wayland-1");

    QWidget popover(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    const struct {
        const char* what;
        std::function<std::unique_ptr<QWidget>()> make;
        bool onSway;
        bool moved;
    } cases[] = {
        {"a window with the manager's frame", [] { return std::make_unique<QWidget>(nullptr, Qt::Window); }, true,
         false},
        {"a menu", [] { return std::make_unique<QWidget>(nullptr, Qt::Popup | Qt::FramelessWindowHint); }, true, false},
        {"a window kept from the manager",
         [] {
             return std::make_unique<QWidget>(nullptr,
                                              Qt::Tool | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
         },
         true, false},
        {"a popover outside sway",
         [] { return std::make_unique<QWidget>(nullptr, Qt::Tool | Qt::FramelessWindowHint); }, false, false},
        {"a sheet hung from the popover",
         [&] { return std::make_unique<QWidget>(&popover, Qt::Dialog | Qt::FramelessWindowHint); }, true, true},
        {"a popover", [] { return std::make_unique<QWidget>(nullptr, Qt::Tool | Qt::FramelessWindowHint); }, true,
         true},
    };
    QByteArray expected;
    std::vector<std::unique_ptr<QWidget>> windows;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        windows.push_back(c.make());
        QWidget& window = *windows.back();
        const QRect where(400, 26, 200, 100);
        if (c.onSway)
            WindowPlacement::put(window, where, &moves);
        else
            WindowPlacement::put(window, where);
        ASSERT_TRUE(shown(window));
        if (c.moved) {
            sway.answerWith(kDone, std::nullopt, 0);
            expected += moveAsked(window, where.topLeft());
        }
        ASSERT_TRUE(managerPuts(window, QPoint(300, 250)));
    }
    // In order: a move asked for a window that is not to be moved would come before the last one.
    EXPECT_EQ(sway.takeAskedAtLeast(expected), expected.toStdString());
    EXPECT_EQ(otherSway.connections(), 0);
}

TEST(WindowPlacement, TellsSwayWherePlacesLieInTheXServersPixels) {
    const struct {
        QPoint position;
        QPoint screenOrigin;
        double ratio;
        QPoint native;
    } cases[] = {
        {QPoint(840, 26), QPoint(0, 0), 1, QPoint(840, 26)},
        {QPoint(840, 26), QPoint(0, 0), 2, QPoint(1680, 52)},
        {QPoint(101, 3), QPoint(0, 0), 1.5, QPoint(152, 5)},
        // A second screen: its corner stays where the X server has it, what lies beyond it scales.
        {QPoint(2000, 26), QPoint(1280, 0), 2, QPoint(2720, 52)},
        {QPoint(-1000, 10), QPoint(-1280, 0), 1.25, QPoint(-930, 13)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WindowPlacement::nativePosition(c.position, c.screenOrigin, c.ratio), c.native)
            << c.position.x() << "," << c.position.y() << " ×" << c.ratio;
}

} // namespace
} // namespace ombrix
