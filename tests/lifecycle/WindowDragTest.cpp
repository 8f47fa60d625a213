#include "lifecycle/WindowDrag.h"

#include <gtest/gtest.h>

#include <vector>

namespace ombrix {
namespace {

// A press, the moves that follow it (with the buttons held at each), and at which of those moves the window moves.
TEST(WindowDrag, OnlyALeftPressDraggedPastTheDistanceMovesTheWindowOnce) {
    struct Move {
        Qt::MouseButtons held;
        QPoint at;
    };
    const struct {
        const char* name;
        Qt::MouseButton button;
        std::vector<Move> moves;
        std::vector<bool> starts;
    } cases[] = {
        {"a click: no move at all", Qt::LeftButton, {}, {}},
        {"a tremble under the distance", Qt::LeftButton, {{Qt::LeftButton, {12, 11}}, {Qt::LeftButton, {11, 12}}},
         {false, false}},
        {"a drag: once, at the distance", Qt::LeftButton,
         {{Qt::LeftButton, {12, 10}}, {Qt::LeftButton, {14, 12}}, {Qt::LeftButton, {40, 10}}}, {false, true, false}},
        {"the button let go before the pointer went far", Qt::LeftButton, {{Qt::NoButton, {60, 10}}}, {false}},
        {"a right drag", Qt::RightButton, {{Qt::RightButton, {60, 10}}}, {false}},
    };
    for (const auto& c : cases) {
        WindowDrag drag(4);
        drag.press(c.button, QPoint(10, 10));
        std::vector<bool> starts;
        for (const Move& move : c.moves)
            starts.push_back(drag.moved(move.held, move.at));
        EXPECT_EQ(starts, c.starts) << c.name;
    }

    // A release ends the press: a later move with the button somehow held moves nothing.
    WindowDrag drag(4);
    drag.press(Qt::LeftButton, QPoint(0, 0));
    drag.release();
    EXPECT_FALSE(drag.moved(Qt::LeftButton, QPoint(50, 50)));
}

} // namespace
} // namespace ombrix
