#include "desktop/DesktopPopover.h"
#include "desktop/DesktopSession.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace ombrix {
namespace {

using test::DesktopSession;
using test::XDisplay;
namespace Popover = test::DesktopPopover;

// The popover is the one window of tallyport this wide (its frame too: openbox draws none around it).
constexpr int kPopoverWidth = 420;
// From the popover's top-right corner: the toolbar's back button, and the first agent's card on the home page.
constexpr QPoint kBack(-390, 27);
constexpr QPoint kFirstCard(-210, 110);
// Rows under the popover's top that only its pages reach: the home page's cards, and the agent page, which fills the
// height the screen allows. The loading view, shown before the first page, is shorter than either.
constexpr int kHomeRow = 300;
constexpr int kAgentRow = 600;

// What a user saw of the popover while a step took effect: every height its mapped frame stood at, in order, from
// the step until the popover stood still showing its page; and where it stood then.
struct Seen {
    QList<int> heights;
    std::optional<XDisplay::Window> settled;
};

Seen watch(DesktopSession& session, const std::function<bool()>& step, int row) {
    Seen seen;
    session.x().setReports([&seen](const XDisplay::Report& top) {
        if (top.mapped && top.frame.width() == kPopoverWidth)
            seen.heights << top.frame.height();
    });
    if (step())
        seen.settled = Popover::settled(session, row);
    session.x().catchUp();
    session.x().setReports({});
    return seen;
}

QString describe(const QList<int>& heights) {
    QStringList list;
    for (const int height : heights)
        list << QString::number(height);
    return list.join(QStringLiteral(" → "));
}

// Whether the heights fall and then rise: the popover shrank and grew back.
bool growsBack(const QList<int>& heights) {
    bool fell = false;
    for (qsizetype i = 1; i < heights.size(); ++i) {
        if (heights[i] < heights[i - 1])
            fell = true;
        else if (heights[i] > heights[i - 1] && fell)
            return true;
    }
    return false;
}

// The popover opens at the height its page keeps, the first time as later, and a change of page takes it to the new
// page's height without shrinking on the way: a popover that shrinks and grows back jumps under the pointer, and a
// click meant for what stood there lands on something else. On this fixture the agent page fills the screen's limit:
// every step that ends on it ends at the later opening's height.
TEST(DesktopPopoverHeight, ThePopoverOpensAtItsHeightAndNeverShrinksToGrowBack) {
    DesktopSession session(DesktopSession::Tray::tint2);
    START_OR_SKIP(session);

    const auto click = [&session](QPoint offset) {
        return [&session, offset] {
            const std::optional<XDisplay::Window> popover = session.popover();
            if (popover)
                session.click(Popover::fromTopRight(popover->frame, offset), 1);
            return popover.has_value();
        };
    };
    const auto open = [&session] { return Popover::open(session).has_value(); };
    const auto reopen = [&session, open] {
        session.key("Escape");
        return test::spinUntil([&] { return !session.popover(); }, Popover::kShows) && open();
    };
    const struct {
        const char* what;
        std::function<bool()> step;
        int row;
        bool atOnce; // an opening that finds its page there: it shows it at its height from its first frame
    } steps[] = {
        // Asked for as soon as the icon shows, the popover may first show the loading view, and the page comes while
        // it is open; or the page came first.
        {"the first opening", open, kAgentRow, false},
        {"back to the home page", click(kBack), kHomeRow, false},
        {"the first agent's card", click(kFirstCard), kAgentRow, false},
        {"a later opening", reopen, kAgentRow, true},
    };
    QList<Seen> seen;
    for (const auto& s : steps) {
        seen << watch(session, s.step, s.row);
        ASSERT_TRUE(seen.last().settled) << s.what << ": the popover did not settle; heights "
                                         << describe(seen.last().heights).toStdString() << "\n"
                                         << session.windows().toStdString();
    }
    const int agentHeight = seen.last().settled->frame.height();
    for (qsizetype i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(steps[i].what);
        const QList<int>& heights = seen[i].heights;
        const int settled = seen[i].settled->frame.height();
        if (steps[i].row == kAgentRow)
            EXPECT_EQ(settled, agentHeight);
        EXPECT_FALSE(growsBack(heights)) << describe(heights).toStdString();
        if (steps[i].atOnce) {
            ASSERT_FALSE(heights.isEmpty());
            EXPECT_GE(*std::min_element(heights.cbegin(), heights.cend()), settled)
                << "opened below its height: " << describe(heights).toStdString();
        }
    }
}

} // namespace
} // namespace ombrix
