#include "platform/StatusReopenGuard.h"

#include <gtest/gtest.h>

namespace ombrix {
namespace {

using namespace std::chrono_literals;
using Time = std::chrono::steady_clock::time_point;

// The icon as a host that names no geometry leaves it: the pixel of the last click.
const QRectF kIcon(1250, 780, 1, 1);

TEST(StatusReopenGuard, TheActivationOfTheClickThatClosedTheMenuOpensNothing) {
    Time now{};
    StatusReopenGuard guard([&] { return now; });
    struct Case {
        const char* what;
        QPointF press;
        std::chrono::milliseconds release; // from the press to the activation
        bool opens;
    };
    const Case cases[] = {
        {"a click on the icon", QPointF(1251, 781), 120ms, false},
        {"a slow click on the icon", QPointF(1262, 770), 600ms, false},
        {"on the icon, then a new click long after", QPointF(1250, 780), 1500ms, true},
        {"a press elsewhere on the panel", QPointF(900, 785), 120ms, true},
        {"a press just beyond the icon's reach", QPointF(1250 - StatusReopenGuard::kReach - 2, 780), 100ms, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        guard.closedByPress(c.press, kIcon);
        now += c.release;
        EXPECT_EQ(guard.mayOpen(), c.opens);
        // Whatever it decided, the close is spent: the next activation opens the menu.
        now += 50ms;
        EXPECT_TRUE(guard.mayOpen());
    }
}

TEST(StatusReopenGuard, WithoutAClosingPressEveryActivationOpens) {
    Time now{};
    StatusReopenGuard guard([&] { return now; });
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(guard.mayOpen());
        now += 10ms;
    }
    // An icon whose geometry the tray names: a press anywhere on it counts.
    guard.closedByPress(QPointF(1208, 20), QRectF(1200, 0, 24, 24));
    now += 80ms;
    EXPECT_FALSE(guard.mayOpen());
}

} // namespace
} // namespace ombrix
