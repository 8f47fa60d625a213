#include "desktop/DesktopSession.h"
#include "support/TestSupport.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

namespace ombrix {
namespace {

using namespace std::chrono_literals;
using test::DesktopSession;
using test::StatusNotifierWatcher;
using test::XDisplay;

// How long the menu may take to appear after a click (about a tenth of a second with sanitizers on a loaded machine;
// twice the second a person waits, for two loaded cores), how long other windows may take, and how long a menu that
// should stay open is watched.
constexpr auto kMenuShows = 2s;
constexpr auto kShows = 5s;
// An application that loses its active state closes its popups about 400 ms after the change; a menu still open
// well after that stays open.
constexpr auto kStays = 1500ms;

// Half the screen: the tower menu's one column is about 450 points wide, two columns of it over 900.
constexpr int kOneColumn = 640;

enum class Side { below, above };

// What opens from the icon stands on the panel's side of it, inside the screen's free area, never over it.
void expectBeside(const QRect& window, const QRect& icon, const QRect& area, Side side, const char* what) {
    SCOPED_TRACE(what);
    EXPECT_TRUE(area.contains(window)) << "inside the work area";
    EXPECT_FALSE(window.intersects(icon)) << "never over the icon";
    if (side == Side::below)
        EXPECT_GT(window.top(), icon.bottom());
    else
        EXPECT_LT(window.bottom(), icon.top());
}

// A toast shows when the session's engine reports a session that asks: on the panel's side of the icon, and cut to
// its pill, as no compositing manager runs, so the panel under its margins shows through.
void checkToast(DesktopSession& session, const QRect& icon, Side side) {
    SCOPED_TRACE("the toast");
    std::optional<XDisplay::Window> toast;
    ASSERT_TRUE(test::spinUntil([&] { return (toast = session.toast()).has_value(); }, 60s));
    const QRect pill = toast->frame.adjusted(26, 26, -26, -26);
    expectBeside(pill, icon, session.x().workArea(), side, "the pill");
    const QList<QByteArray> states = session.x().states(toast->id);
    EXPECT_TRUE(states.contains("_NET_WM_STATE_SKIP_TASKBAR")) << "the toast stays out of the task list";
    EXPECT_TRUE(states.contains("_NET_WM_STATE_SKIP_PAGER")) << states.join(' ').toStdString();

    // A point of the panel inside the toast's window but off its pill and off the icon: the panel, not black.
    const std::optional<XDisplay::Window> panel = session.panel();
    ASSERT_TRUE(panel);
    const QRect margin = toast->frame.intersected(panel->frame);
    std::optional<QPoint> probe;
    for (int x = margin.left(); x <= margin.right() && !probe; x += 4) {
        const QPoint at(x, icon.center().y());
        if (margin.contains(at) && !pill.adjusted(-2, -2, 2, 2).contains(at) && std::abs(x - icon.center().x()) > 20)
            probe = at;
    }
    ASSERT_TRUE(probe) << "the toast's margin lies over the panel";
    // The toast shows once: there before the pixel is read and still there after, it was there when it was read.
    const QList<quint32> seen = session.x().pixels(QRect(*probe, QSize(1, 1)));
    ASSERT_TRUE(session.toast()) << "the toast went before its margin could be read";
    ASSERT_EQ(seen.size(), 1);
    EXPECT_NE(seen.first(), 0x000000u) << "a black margin covers the panel";
    session.shoot(side == Side::below ? QStringLiteral("toast-top") : QStringLiteral("toast-bottom"));
    // Once it has gone, the menu gets the screen to itself.
    ASSERT_TRUE(test::spinUntil([&] { return !session.toast(); }, 20s));
}

// A click on the icon opens the tower menu beside the panel, in one column, and it stays open; a second click
// closes it, and it stays closed.
void checkClicks(DesktopSession& session, const QRect& icon, Side side, int button) {
    SCOPED_TRACE(button == 1 ? "left click" : "right click");
    ASSERT_FALSE(session.menu());
    QElapsedTimer clock;
    clock.start();
    session.click(icon.center(), button);
    std::optional<XDisplay::Window> menu;
    ASSERT_TRUE(test::spinUntil([&] { return (menu = session.menu()).has_value(); }, kMenuShows))
        << "the menu did not show\n"
        << session.log().toStdString();
    ::testing::Test::RecordProperty(button == 1 ? "left_click_ms" : "right_click_ms", int(clock.elapsed()));
    expectBeside(menu->frame, icon, session.x().workArea(), side, "the menu");
    EXPECT_TRUE(session.x().screen().contains(menu->frame));
    // Ours alone: no plain copy of it pops up beside it.
    EXPECT_FALSE(test::spinUntil([&] { return session.menus() > 1; }, kStays / 3)) << "two menus show";
    EXPECT_LT(menu->frame.width(), kOneColumn) << "one column";
    session.shoot(QStringLiteral("menu-%1-%2").arg(side == Side::below ? "top" : "bottom").arg(button));

    EXPECT_FALSE(test::spinUntil([&] { return !session.menu(); }, kStays)) << "the menu closed by itself";
    session.click(icon.center(), button);
    EXPECT_TRUE(test::spinUntil([&] { return !session.menu(); }, kShows)) << "a second click closes it";
    EXPECT_FALSE(test::spinUntil([&] { return session.menu().has_value(); }, kStays))
        << "the click that closed the menu opened it again";
}

// Launching the program again opens the popover beside the panel; it stays out of task lists and pagers, and Escape
// closes it.
void checkPopover(DesktopSession& session, const QRect& icon, Side side) {
    SCOPED_TRACE("the popover");
    EXPECT_EQ(session.launchAgain(), 0);
    std::optional<XDisplay::Window> popover;
    ASSERT_TRUE(test::spinUntil([&] { return (popover = session.popover()).has_value(); }, kShows * 4));
    expectBeside(popover->frame, icon, session.x().workArea(), side, "the popover");
    const QList<QByteArray> states = session.x().states(popover->id);
    EXPECT_TRUE(states.contains("_NET_WM_STATE_SKIP_TASKBAR")) << states.join(' ').toStdString();
    EXPECT_TRUE(states.contains("_NET_WM_STATE_SKIP_PAGER")) << states.join(' ').toStdString();
    // The picture once the window has drawn itself over the black desktop.
    test::spinUntil(
        [&] {
            const QList<quint32> middle = session.x().pixels(QRect(popover->frame.center(), QSize(1, 1)));
            return !middle.isEmpty() && middle.first() != 0;
        },
        kShows);
    session.shoot(side == Side::below ? QStringLiteral("popover-top") : QStringLiteral("popover-bottom"));
    session.key("Escape");
    EXPECT_TRUE(test::spinUntil([&] { return !session.popover(); }, kShows)) << "Escape closes the popover";
}

// An XEmbed tray: the toast, both clicks and the popover, each on the panel's side of the icon.
void checkXEmbedTray(DesktopSession::Tray tray, Side side) {
    DesktopSession session(tray);
    START_OR_SKIP(session);
    const std::optional<XDisplay::Window> icon = session.icon();
    ASSERT_TRUE(icon);
    checkToast(session, icon->frame, side);
    for (const int button : {1, 3})
        checkClicks(session, icon->frame, side, button);
    checkPopover(session, icon->frame, side);
}

TEST(DesktopTray, TrayerAlongTheTopEdge) { checkXEmbedTray(DesktopSession::Tray::trayer, Side::below); }

TEST(DesktopTray, Tint2AlongTheBottomEdge) { checkXEmbedTray(DesktopSession::Tray::tint2, Side::above); }

// The labels of a menu's entries, "—" for a separator, in the order a reader meets them: each submenu's after its
// entry's.
QStringList labelsOf(const StatusNotifierWatcher::MenuEntry& menu) {
    QStringList labels;
    for (const auto& entry : menu.children)
        labels << (entry.separator ? QStringLiteral("—") : entry.label) << labelsOf(entry);
    return labels;
}

const StatusNotifierWatcher::MenuEntry* entryLabelled(const StatusNotifierWatcher::MenuEntry& menu,
                                                       const QString& label) {
    for (const auto& entry : menu.children) {
        if (!entry.separator && entry.label == label)
            return &entry;
        if (const auto* inner = entryLabelled(entry, label))
            return inner;
    }
    return nullptr;
}

// Through StatusNotifier the icon has no window of its own: the host calls the item's methods with the point of
// the click, and the program stands the menu beside that point.
void checkActivateAndContextMenu(DesktopSession& session, const QString& item) {
    const QRect screen = session.x().screen();
    const struct {
        const char* method;
        QPoint at;
        Side side;
    } clicks[] = {
        {"Activate", QPoint(screen.right() - 20, 10), Side::below},
        {"ContextMenu", QPoint(screen.right() - 20, screen.bottom() - 10), Side::above},
    };
    for (const auto& click : clicks) {
        SCOPED_TRACE(click.method);
        session.pointAt(click.at);
        session.watcher().click(item, click.method, click.at.x(), click.at.y());
        std::optional<XDisplay::Window> menu;
        ASSERT_TRUE(test::spinUntil([&] { return (menu = session.menu()).has_value(); }, kMenuShows))
            << session.log().toStdString();
        expectBeside(menu->frame, QRect(click.at, QSize(1, 1)), session.x().workArea(), click.side, "the menu");
        EXPECT_LT(menu->frame.width(), kOneColumn) << "one column";
        EXPECT_FALSE(test::spinUntil([&] { return !session.menu(); }, kStays)) << "the menu closed by itself";
        // The host's second click while the menu shows closes it.
        session.watcher().click(item, click.method, click.at.x(), click.at.y());
        EXPECT_TRUE(test::spinUntil([&] { return !session.menu(); }, kShows));
    }
}

// KDE Plasma's second click: its press reaches the open menu, whose grab closes it, and its release reaches the
// host, which then activates the item. That activation opens nothing; the next click opens the menu again.
void checkSecondClickAsPlasmaGivesIt(DesktopSession& session, const QString& item) {
    SCOPED_TRACE("Plasma's second click");
    const QRect screen = session.x().screen();
    const QPoint icon(screen.right() - 20, screen.bottom() - 10);
    session.pointAt(icon);
    session.watcher().click(item, "Activate", icon.x(), icon.y());
    ASSERT_TRUE(test::spinUntil([&] { return session.menu().has_value(); }, kMenuShows)) << session.log().toStdString();
    session.press(icon);
    EXPECT_TRUE(test::spinUntil([&] { return !session.menu(); }, kShows)) << "the press closes the menu";
    session.watcher().click(item, "Activate", icon.x(), icon.y());
    EXPECT_FALSE(test::spinUntil([&] { return session.menu().has_value(); }, kStays))
        << "the activation of the click that closed the menu opened it again";
    session.release();
    EXPECT_FALSE(test::spinUntil([&] { return session.menu().has_value(); }, kStays / 3))
        << "the menu opened once the button came up";

    session.watcher().click(item, "Activate", icon.x(), icon.y());
    EXPECT_TRUE(test::spinUntil([&] { return session.menu().has_value(); }, kMenuShows)) << "a new click opens it";
    session.watcher().click(item, "Activate", icon.x(), icon.y());
    EXPECT_TRUE(test::spinUntil([&] { return !session.menu(); }, kShows));
}

// Hosts that show only the item's exported menu (GNOME's AppIndicator extension, XFCE's tray) read the tower menu's
// entries there, under the program's name, and choosing one runs what the tower menu's entry runs.
void checkExportedMenu(DesktopSession& session, const QString& item) {
    SCOPED_TRACE("the exported menu");
    EXPECT_EQ(session.watcher().property(item, "Id").toString(), "Ombrix");
    EXPECT_EQ(session.watcher().property(item, "Title").toString(), "Ombrix");
    const std::optional<StatusNotifierWatcher::MenuEntry> menu = session.watcher().openMenu(item);
    ASSERT_TRUE(menu) << "the item exports no menu";
    const QStringList labels = labelsOf(*menu);
    const std::string shown = labels.join(QStringLiteral(" | ")).toStdString();
    ASSERT_GE(labels.size(), 12) << shown;

    // The tower menu's sections and commands, in its order; the status line first, informing only.
    EXPECT_FALSE(menu->children.first().enabled) << shown;
    EXPECT_FALSE(menu->children.first().label.isEmpty()) << shown;
    // The accounts screens may fold under "Accounts", ahead of the running sessions.
    const QStringList orders[] = {
        {"Accounts", "Add Account…", "Refresh Accounts", "Settings…", "Made by Corvel", "—", "Quit Ombrix"},
        {"Accounts", "Running", "Settings…"},
    };
    for (const QStringList& order : orders) {
        qsizetype from = 0;
        for (const QString& label : order) {
            const qsizetype at = labels.indexOf(label, from);
            EXPECT_GE(at, from) << label.toStdString() << " in its place: " << shown;
            if (at >= 0)
                from = at + 1;
        }
    }
    EXPECT_EQ(labels.last(), "Quit Ombrix") << shown;
    for (const char* header : {"Accounts", "Running"}) {
        const auto* entry = entryLabelled(*menu, QString::fromLatin1(header));
        ASSERT_TRUE(entry) << header;
        EXPECT_TRUE(!entry->enabled || !entry->children.isEmpty())
            << header << " names its section, or holds it where the menu is too long for some hosts";
    }
    const auto* sound = entryLabelled(*menu, QStringLiteral("Sound"));
    ASSERT_TRUE(sound) << shown;
    EXPECT_TRUE(sound->checked.has_value()) << "a switch carries its check mark";
    const auto* quit = entryLabelled(*menu, QStringLiteral("Quit Ombrix"));
    ASSERT_TRUE(quit);
    EXPECT_EQ(quit->shortcut, QStringList({"Control", "Q"}));

    // "Settings…" opens the popover on its page; Escape closes it.
    const auto* settings = entryLabelled(*menu, QStringLiteral("Settings…"));
    ASSERT_TRUE(settings);
    session.watcher().choose(item, settings->id);
    std::optional<XDisplay::Window> opened;
    EXPECT_TRUE(test::spinUntil([&] { return (opened = session.popover()).has_value(); }, kShows * 4))
        << "choosing Settings… showed no popover\n"
        << session.log().toStdString();
    // The key goes where the keyboard is: to the popover once the window manager has given it the focus.
    EXPECT_TRUE(opened && test::spinUntil([&] { return session.x().focus() == opened->id; }, kShows));
    session.key("Escape");
    EXPECT_TRUE(test::spinUntil([&] { return !session.popover(); }, kShows));

    // "Quit Ombrix" ends the program.
    session.watcher().choose(item, quit->id);
    EXPECT_TRUE(test::spinUntil([&] { return !session.running(); }, kShows * 4)) << "choosing Quit Ombrix left it running";
}

TEST(DesktopTray, StatusNotifierHost) {
    DesktopSession session(DesktopSession::Tray::statusNotifier);
    START_OR_SKIP(session);
    ASSERT_FALSE(session.icon()) << "no XEmbed icon while a StatusNotifier host is there";
    const QString item = session.watcher().items().first();
    checkActivateAndContextMenu(session, item);
    checkSecondClickAsPlasmaGivesIt(session, item);
    checkExportedMenu(session, item);
}

} // namespace
} // namespace ombrix
