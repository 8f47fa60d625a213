#include "desktop/DesktopMenu.h"
#include "desktop/DesktopPopover.h"
#include "desktop/DesktopSession.h"
#include "desktop/PlayedDock.h"
#include "support/HeightChanges.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <algorithm>
#include <functional>

#include <signal.h>

namespace ombrix {
namespace {

using test::DesktopSession;
using test::XDisplay;
namespace Popover = test::DesktopPopover;

// The popover is the one window of tallyport this wide (its frame too: openbox draws none around it), with its
// sheets.
constexpr int kPopoverWidth = 420;
// From the popover's top-right corner: the toolbar's back button, the first agent's card on the home page, and on
// the sessions screen the menu of the first session on another computer, whose first entry brings it here.
constexpr QPoint kBack(-390, 27);
constexpr QPoint kFirstCard(-210, 110);
constexpr QPoint kAwaySessionMenu(-48, 434);
// Rows under the popover's top that only its pages reach, besides the home page's cards (`Popover::kHomeRow`): the
// agent page, which fills the height the screen allows, and on the screens of their own what their answers show (the
// sessions screen's first session on another computer, the linked computers' first, the readiness checklist's second
// need). The loading view, shown before the first page, and a screen's spinner, shown before its answer, are shorter
// than any.
constexpr int kAgentRow = 600;
constexpr int kSessionsRow = 416;
constexpr int kComputersRow = 228;
constexpr int kReadyRow = 182;
// A row of the toolbar, which every page shows, even a spinner standing in for a screen's answer.
constexpr int kToolbarRow = 27;
// The tower menu's entries that open those screens, counted up from its foot (the entries a key reaches): under
// them stand Settings, the update row, the maker and Quit.
constexpr int kResumeEntry = 7;
constexpr int kLinkEntry = 6;
constexpr int kCheckEntry = 5;

// The engine held as a stopped program is: from its creation until it goes, it answers nothing (SIGSTOP), then it
// goes on where it stood (SIGCONT). The engine is tallyport's child that runs the bundle's entry script.
class EngineHold {
public:
    explicit EngineHold(const DesktopSession& session) : m_pid(engineOf(session.pid())) {
        if (m_pid > 0)
            ::kill(pid_t(m_pid), SIGSTOP);
    }
    ~EngineHold() {
        if (m_pid > 0)
            ::kill(pid_t(m_pid), SIGCONT);
    }
    EngineHold(const EngineHold&) = delete;
    EngineHold& operator=(const EngineHold&) = delete;
    bool holds() const { return m_pid > 0; }

private:
    static qint64 engineOf(qint64 parent) {
        const QStringList processes = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString& name : processes) {
            bool number = false;
            const qint64 pid = name.toLongLong(&number);
            if (!number)
                continue;
            QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
            QFile command(QStringLiteral("/proc/%1/cmdline").arg(pid));
            if (!stat.open(QIODevice::ReadOnly) || !command.open(QIODevice::ReadOnly))
                continue;
            // After the program's name in parentheses: the state, then the parent's id.
            const QByteArray line = stat.readAll();
            const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
            if (fields.size() > 1 && fields[1].toLongLong() == parent && command.readAll().contains("index.mjs"))
                return pid;
        }
        return 0;
    }

    qint64 m_pid = 0;
};

// What a user saw of a window while a step took effect: every height its mapped frame stood at, in order, from the
// step until it stood still showing what the step asked for (the popover, or a sheet over it); and where it stood
// then.
struct Seen {
    QList<int> heights;
    std::optional<XDisplay::Window> settled;
};

Seen watch(DesktopSession& session, const std::function<bool()>& step,
           const std::function<std::optional<XDisplay::Window>()>& settle) {
    // By window: the popover and its sheets are as wide.
    QHash<quint32, QList<int>> heights;
    QHash<quint32, QRect> frames;
    session.x().setReports([&](const XDisplay::Report& top) {
        if (!top.mapped || top.frame.width() != kPopoverWidth)
            return;
        heights[top.window] << top.frame.height();
        frames[top.window] = top.frame;
    });
    Seen seen;
    if (step())
        seen.settled = settle();
    session.x().catchUp();
    session.x().setReports({});
    for (auto it = frames.cbegin(); seen.settled && it != frames.cend(); ++it)
        if (it.value() == seen.settled->frame)
            seen.heights = heights.value(it.key());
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
// every step that ends on it ends at the later opening's height. The screens the tower menu opens, which ask the
// engine for what they show, and the resume sheet, which asks for its plan, open with their answers, at their
// heights from their first frames, rather than at a spinner's or a title's and grow a moment later. With the engine
// held past the moment an opening waits for it, they open at the height of what they show then and change once when
// the answer comes: never tall only to shrink, nor on what they showed at an earlier opening when chosen again.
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
    const auto close = [&session] {
        // A sheet over the popover takes the first Escape, and gives the keyboard back to the popover.
        if (session.sheet()) {
            session.key("Escape");
            if (!test::spinUntil(
                    [&] {
                        const std::optional<XDisplay::Window> popover = session.popover();
                        return !session.sheet() && popover && session.x().focus() == popover->id;
                    },
                    Popover::kShows))
                return false;
        }
        if (session.popover())
            session.key("Escape");
        return test::spinUntil([&] { return !session.popover(); }, Popover::kShows);
    };
    const auto open = [&session] { return Popover::open(session).has_value(); };
    const auto reopen = [close, open] { return close() && open(); };
    const auto fromMenu = [&session, close](int entry) {
        return [&session, close, entry] { return close() && test::DesktopMenu::choose(session, entry); };
    };
    const auto bringHere = [&session] {
        const std::optional<XDisplay::Window> popover = session.popover();
        if (!popover)
            return false;
        const QPoint button = Popover::fromTopRight(popover->frame, kAwaySessionMenu);
        session.click(button, 1);
        // Its one entry, "Bring to this computer…", hangs under the button: a small menu, no taller than a row.
        std::optional<XDisplay::Window> menu;
        const bool shown = test::spinUntil(
            [&] {
                for (const XDisplay::Window& w : session.x().viewable())
                    if (w.pid == session.pid() && w.overrideRedirect && w.frame.top() > button.y() &&
                        w.frame.left() <= button.x() && w.frame.right() >= button.x())
                        menu = w;
                return menu.has_value();
            },
            Popover::kShows);
        if (shown)
            session.click(menu->frame.center(), 1);
        return shown;
    };
    const auto popoverAt = [&session](int row) { return [&session, row] { return Popover::settled(session, row); }; };
    const auto sheet = [&session] { return Popover::settledSheet(session); };
    // The step taken with the engine held until the window it opens stands still without the answer.
    const auto held = [&session](std::function<bool()> step, std::function<std::optional<XDisplay::Window>()> shown) {
        return [&session, step, shown] {
            const EngineHold hold(session);
            EXPECT_TRUE(hold.holds()) << "no engine to hold";
            return hold.holds() && step() && shown().has_value();
        };
    };
    const auto toolbarShown = popoverAt(kToolbarRow);
    const struct {
        const char* what;
        std::function<bool()> step;
        std::function<std::optional<XDisplay::Window>()> settle;
        bool agentPage;
        bool atOnce; // an opening that finds its page there: it shows it at its height from its first frame
        bool held = false; // its answer comes only once it showed without it, and changes its height once
    } steps[] = {
        // Asked for as soon as the icon shows, the popover may first show the loading view, and the page comes while
        // it is open; or the page came first.
        {"the first opening", open, popoverAt(kAgentRow), true, false},
        {"back to the home page", click(kBack), popoverAt(Popover::kHomeRow), false, false},
        {"the first agent's card", click(kFirstCard), popoverAt(kAgentRow), true, false},
        {"a later opening", reopen, popoverAt(kAgentRow), true, true},
        {"Link a Computer… in the tower menu", fromMenu(kLinkEntry), popoverAt(kComputersRow), false, true},
        {"Check This Computer… in the tower menu", fromMenu(kCheckEntry), popoverAt(kReadyRow), false, true},
        {"Resume a Session… in the tower menu", fromMenu(kResumeEntry), popoverAt(kSessionsRow), false, true},
        {"the resume sheet of a session on another computer", bringHere, sheet, false, true},
        {"Link a Computer… with the engine held", held(fromMenu(kLinkEntry), toolbarShown), popoverAt(kComputersRow),
         false, false, true},
        {"Link a Computer… again with the engine held", held(fromMenu(kLinkEntry), toolbarShown),
         popoverAt(kComputersRow), false, false, true},
        {"Check This Computer… with the engine held", held(fromMenu(kCheckEntry), toolbarShown),
         popoverAt(kReadyRow), false, false, true},
        {"Resume a Session… with the engine held", held(fromMenu(kResumeEntry), toolbarShown),
         popoverAt(kSessionsRow), false, false, true},
        {"the resume sheet with the engine held", held(bringHere, sheet), sheet, false, false, true},
    };
    QList<Seen> seen;
    int agentHeight = 0;
    for (const auto& s : steps) {
        seen << watch(session, s.step, s.settle);
        ASSERT_TRUE(seen.last().settled) << s.what << ": it did not settle; heights "
                                         << describe(seen.last().heights).toStdString() << "\n"
                                         << session.windows().toStdString();
        if (s.agentPage)
            agentHeight = seen.last().settled->frame.height();
    }
    for (qsizetype i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(steps[i].what);
        const QList<int>& heights = seen[i].heights;
        const int settled = seen[i].settled->frame.height();
        if (steps[i].agentPage) {
            EXPECT_EQ(settled, agentHeight);
        }
        EXPECT_FALSE(growsBack(heights)) << describe(heights).toStdString();
        if (steps[i].atOnce) {
            ASSERT_FALSE(heights.isEmpty());
            EXPECT_GE(*std::min_element(heights.cbegin(), heights.cend()), settled)
                << "opened below its height: " << describe(heights).toStdString();
        }
        if (steps[i].held) {
            ASSERT_FALSE(heights.isEmpty());
            EXPECT_EQ(test::heightChanges(heights), 1) << "opened without its answer, it changes once when the answer comes: "
                                           << describe(heights).toStdString();
            EXPECT_LT(heights.first(), settled) << "opened taller than it ends: " << describe(heights).toStdString();
        }
    }
    session.shoot(QStringLiteral("resume-sheet"));
}

// The height of the home page the popover measures before the first page has come.
constexpr int kEmptyHome = 260;

// When the engine's accounts page cannot be read, the popover a launch opens shows the failure ("Could not load
// accounts", "Try again"), taller than the empty home it was first measured at. At that height it stands beside the
// icon on a bottom panel, inside the free part of the screen: its foot, with the activity button, never under the
// panel or off the screen, and never in the screen's top-left corner. As a StatusNotifier host that has not been
// clicked yet says nothing of where its icon is, the popover then opens at the corner guessed on the panel's side.
TEST(DesktopPopoverHeight, APopoverShowingAFailedPageStandsBesideTheIconAtItsHeight) {
    for (const DesktopSession::Tray tray : {DesktopSession::Tray::tint2, DesktopSession::Tray::statusNotifier}) {
        const bool notifier = tray == DesktopSession::Tray::statusNotifier;
        SCOPED_TRACE(notifier ? "StatusNotifier host, the corner guessed" : "tint2");
        DesktopSession::Setup setup;
        setup.accountsPage = false;
        std::unique_ptr<test::PlayedDock> panel;
        if (notifier) {
            setup.beforeProgram = [&panel](const QString& display) {
                panel = test::PlayedDock::open(display);
                return panel ? QString() : QStringLiteral("the panel could not be played");
            };
        }
        DesktopSession session(tray, setup);
        START_OR_SKIP(session);
        const QRect screen = session.x().screen();
        if (notifier) {
            const QRect docked(screen.left(), screen.bottom() + 1 - 30, screen.width(), 30);
            panel->place(docked, test::PlayedDock::Edge::bottom);
            ASSERT_TRUE(test::spinUntil([&] { return panel->managedAt(docked); }, Popover::kShows))
                << session.windows().toStdString();
        }
        ASSERT_TRUE(test::spinUntil([&] { return session.x().workArea() != screen; }, Popover::kShows))
            << "the panel's strip\n" << session.windows().toStdString();
        const QRect free = session.x().workArea();
        // The place a launch's opening takes races the page's failure: each opening is watched.
        constexpr int kOpenings = 4;
        bool grown = false;
        for (int opening = 1; opening <= kOpenings; ++opening) {
            SCOPED_TRACE("opening " + std::to_string(opening));
            ASSERT_EQ(session.launchAgain(), 0);
            const std::optional<XDisplay::Window> popover =
                Popover::standingStill([&session] { return session.popover(); });
            ASSERT_TRUE(popover) << session.windows().toStdString();
            grown = grown || popover->frame.height() > kEmptyHome;
            EXPECT_TRUE(free.contains(popover->frame)) << session.windows().toStdString();
            EXPECT_LE(free.bottom() - popover->frame.bottom(), 4 + 1)
                << "against the panel\n" << session.windows().toStdString();
            EXPECT_GT(popover->frame.left(), screen.width() / 2) << "not beside the icon's corner";
            if (HasFailure())
                session.shoot(QStringLiteral("failed-page-%1-%2").arg(notifier ? "notifier" : "tint2").arg(opening));
            session.key("Escape");
            ASSERT_TRUE(test::spinUntil([&] { return !session.popover(); }, Popover::kShows));
        }
        EXPECT_TRUE(grown) << "no opening stood at the failure's height, taller than the empty home";
    }
}

} // namespace
} // namespace ombrix
