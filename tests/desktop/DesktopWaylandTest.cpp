#include "desktop/DesktopPopover.h"
#include "desktop/DesktopSession.h"
#include "desktop/WaylandSession.h"
#include "support/TestSupport.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <string_view>

namespace ombrix {
namespace {

using namespace std::chrono_literals;
using test::WaylandSession;

constexpr auto kShows = 10s;
constexpr auto kToast = 60s;
// How long the popover stands unchanged with the keyboard before it counts as settled.
constexpr auto kStill = 700ms;
// How far under the popover's top its first account's row ends.
constexpr int kAccountRowBelow = test::DesktopPopover::kFirstAccount.y() + 20;

QString describe(const QList<WaylandSession::Window>& windows) {
    QString text;
    for (const WaylandSession::Window& w : windows)
        text += QStringLiteral("  \"%1\" (%2) %3x%4+%5+%6 %7")
                    .arg(w.title, w.appId)
                    .arg(w.rect.width())
                    .arg(w.rect.height())
                    .arg(w.rect.x())
                    .arg(w.rect.y())
                    .arg(w.floating ? QStringLiteral("floating") : QStringLiteral("TILED")) +
                QStringLiteral("%1 layer %2 x11 0x%3 for 0x%4\n")
                    .arg(w.focused ? QStringLiteral(" focused") : QString())
                    .arg(w.layer)
                    .arg(w.x11, 0, 16)
                    .arg(w.transientFor, 0, 16);
    return text;
}

// Nothing of the program is an ordinary tiled window, whatever it shows now.
void expectNothingTiled(const WaylandSession& session, const char* when) {
    const QList<WaylandSession::Window> own = session.ownWindows();
    for (const WaylandSession::Window& window : own)
        EXPECT_TRUE(window.floating) << when << ": a window of tallyport is tiled\n" << describe(own).toStdString();
}

std::optional<WaylandSession::Window> popover(const WaylandSession& session) {
    for (const WaylandSession::Window& window : session.ownWindows()) {
        if (window.rect.width() == 420)
            return window;
    }
    return std::nullopt;
}

// The item's exported menu, when it has one: a real object whose layout has entries.
void expectReadableMenu(WaylandSession& session, const QString& item) {
    QDBusMessage get = QDBusMessage::createMethodCall(item, QStringLiteral("/StatusNotifierItem"),
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << QStringLiteral("org.kde.StatusNotifierItem") << QStringLiteral("Menu");
    const QDBusMessage answer = session.bus().call(get, QDBus::Block, 10000);
    ASSERT_EQ(answer.type(), QDBusMessage::ReplyMessage) << answer.errorMessage().toStdString();
    const QString menu =
        answer.arguments().value(0).value<QDBusVariant>().variant().value<QDBusObjectPath>().path();
    if (menu.isEmpty() || menu == QStringLiteral("/NO_DBUSMENU"))
        return;
    SCOPED_TRACE(menu.toStdString());
    QDBusMessage layout = QDBusMessage::createMethodCall(item, menu, QStringLiteral("com.canonical.dbusmenu"),
                                                         QStringLiteral("GetLayout"));
    layout << 0 << -1 << QStringList();
    const QDBusMessage tree = session.bus().call(layout, QDBus::Block, 10000);
    ASSERT_EQ(tree.type(), QDBusMessage::ReplyMessage) << tree.errorMessage().toStdString();
    ASSERT_EQ(tree.arguments().size(), 2);
    const QDBusArgument root = tree.arguments().at(1).value<QDBusArgument>();
    int id = -1;
    QVariantMap properties;
    QVariantList children;
    root.beginStructure();
    root >> id >> properties >> children;
    root.endStructure();
    EXPECT_EQ(id, 0);
    EXPECT_FALSE(children.isEmpty()) << "the exported menu has no entries";
}

// Wayland with no X server (sway): the tray's host places the menu; a click on the item opens the accounts as a
// dialog that sway floats in the middle of the screen; toasts are the desktop's notifications; and no window of
// the program is ever tiled. The log says once why.
TEST(DesktopWayland, NothingIsTiledTheItemOpensAFloatingDialogAndToastsAreNotifications) {
    WaylandSession session;
    START_OR_SKIP(session);
    const QString item = session.watcher().items().first();

    // The engine's waiting session makes a toast: a notification, never a window.
    ASSERT_TRUE(test::spinUntil([&] { return !session.notifications().shown.isEmpty(); }, kToast))
        << session.log().toStdString();
    const test::FakeNotificationServer::Shown toast = session.notifications().shown.first();
    EXPECT_EQ(toast.application, "Ombrix");
    EXPECT_FALSE(toast.summary.isEmpty());
    EXPECT_TRUE(session.ownWindows().isEmpty()) << describe(session.ownWindows()).toStdString();
    EXPECT_EQ(session.programOutput().count(QStringLiteral("on Wayland without an X server")), 1)
        << session.log().toStdString();

    // Every activation the host hands over toggles the dialog: a left click, and a right click from a host that
    // shows no exported menu.
    for (const char* method : {"Activate", "ContextMenu"}) {
        SCOPED_TRACE(method);
        session.watcher().click(item, method, 1270, 10);
        std::optional<WaylandSession::Window> dialog;
        ASSERT_TRUE(test::spinUntil([&] { return (dialog = popover(session)).has_value(); }, kShows))
            << describe(session.ownWindows()).toStdString() << session.log().toStdString();
        expectNothingTiled(session, "the dialog open");
        EXPECT_EQ(dialog->title, "Ombrix");
        // sway centres it as it first draws; its height may change from then on as the page comes in, its top
        // stays, and it still stands on the screen.
        const QRect output = session.output();
        EXPECT_LE(std::abs(dialog->rect.center().x() - output.center().x()), 2) << "centred";
        EXPECT_TRUE(output.contains(dialog->rect)) << describe({*dialog}).toStdString();
        session.shoot(QStringLiteral("wayland-dialog-") + QString::fromLatin1(method));
        dialog = popover(session);
        ASSERT_TRUE(dialog);
        EXPECT_TRUE(output.contains(dialog->rect)) << describe({*dialog}).toStdString();

        session.watcher().click(item, "Activate", 1270, 10);
        EXPECT_TRUE(test::spinUntil([&] { return !popover(session); }, kShows)) << "a second click closes it";
    }
    expectNothingTiled(session, "the dialog closed");
    expectReadableMenu(session, item);
}

// A dialog of the popover's, as sway holds it: with XWayland the X window that says it is the popover's; on Wayland,
// whose windows say nothing of it to sway, the one other window of the program.
std::optional<WaylandSession::Window> sheetOf(const WaylandSession& session, const WaylandSession::Window& popover) {
    for (const WaylandSession::Window& window : session.ownWindows()) {
        if (window.id != popover.id && (popover.x11 == 0 || window.transientFor == popover.x11))
            return window;
    }
    return std::nullopt;
}

// The popover, once it stands where it stays with the keyboard: it grows as its page comes in, and sway may still
// have it in the middle of the screen a moment after it shows.
std::optional<WaylandSession::Window> settledPopover(const WaylandSession& session) {
    std::optional<WaylandSession::Window> now;
    std::optional<WaylandSession::Window> last;
    QElapsedTimer unchanged;
    unchanged.start();
    const bool still = test::spinUntil(
        [&] {
            last = now;
            now = popover(session);
            if (!now || !last || now->rect != last->rect || !now->focused)
                unchanged.restart();
            return unchanged.elapsed() >= kStill.count();
        },
        kShows * 2);
    return still ? now : std::nullopt;
}

// A menu of the program's on the X server (sway leaves menus to the program).
bool menuShown(const WaylandSession& session) {
    for (const test::XDisplay::Window& window : session.x()->viewable()) {
        if (window.pid == session.pid() && window.overrideRedirect && window.frame.height() >= 60)
            return true;
    }
    return false;
}

// The sheet over the popover, with the keyboard, as sway holds them now.
bool sheetOnTop(const WaylandSession& session) {
    const std::optional<WaylandSession::Window> over = popover(session);
    const std::optional<WaylandSession::Window> held = over ? sheetOf(session, *over) : std::nullopt;
    return held && held->focused && held->layer > over->layer && over->rect.contains(held->rect);
}

class DesktopWaylandSheet : public testing::TestWithParam<WaylandSession::XServer> {};

// sway raises and focuses the window a click lands on; with XWayland it also centres every window it takes on,
// whatever place the window asks for. A sheet of the popover's (with XWayland moved back over it, on Wayland alone
// floated and centred by sway as the popover is) must stay there, over the popover and with the keyboard: centred
// apart, a click on the popover would go to a window the modal sheet blocks; under the popover, it would take every
// click unseen. Its opening's first moments, and a while after; after a click on the popover; and when the popover
// is closed from outside (on Wayland alone by a click on the icon), the sheet goes with it, and comes back over it
// with the next opening.
TEST_P(DesktopWaylandSheet, ASheetStaysOverItsPopoverWithTheKeyboard) {
    const bool xwayland = GetParam() == WaylandSession::XServer::xwayland;
    WaylandSession session(GetParam());
    START_OR_SKIP(session);
    using test::DesktopPopover::fromTopRight;
    const QString item = session.watcher().items().first();

    const auto open = [&]() -> std::optional<WaylandSession::Window> {
        EXPECT_EQ(session.launchAgain(), 0);
        return settledPopover(session);
    };
    const auto close = [&] {
        session.key("Escape");
        return test::spinUntil([&] { return !popover(session); }, kShows);
    };
    // Opens or closes the popover from outside: on Wayland alone with the icon's click, elsewhere (where the click
    // opens the tower menu) with another launch.
    const auto toggle = [&] {
        if (xwayland)
            EXPECT_EQ(session.launchAgain(), 0);
        else
            session.watcher().click(item, "Activate", 1270, 10);
    };
    // To the first account's page, which the popover opens on from then on (the first opening only shows its page).
    for (const bool toTheAccount : {false, true}) {
        std::optional<WaylandSession::Window> shown = open();
        ASSERT_TRUE(shown) << describe(session.ownWindows()).toStdString() << session.log().toStdString();
        // On Wayland alone sway centres the popover at the height it first shows at, which an opening that did not
        // wait for the engine's answer keeps short, the account's row out of sight: opened again, it shows whole.
        for (int again = 0; toTheAccount && again < 3 && shown->rect.height() <= kAccountRowBelow; ++again) {
            ASSERT_TRUE(close());
            shown = open();
            ASSERT_TRUE(shown) << describe(session.ownWindows()).toStdString() << session.log().toStdString();
        }
        if (toTheAccount) {
            session.click(fromTopRight(shown->rect, test::DesktopPopover::kFirstAccount));
            ASSERT_TRUE(settledPopover(session))
                << "clicked at " << describe({*shown}).toStdString() << describe(session.ownWindows()).toStdString()
                << session.log().toStdString();
        }
        ASSERT_TRUE(close()) << describe(session.ownWindows()).toStdString() << session.log().toStdString();
    }

    const struct {
        const char* what;
        const char* entry; // the key that picks it in the account's menu
        int presses;
    } sheets[] = {
        // The account menu's last entry.
        {"Remove account confirmation", "Up", 1},
        // The third entry.
        {"rename sheet", "Down", 3},
    };
    for (const auto& sheet : sheets) {
        SCOPED_TRACE(sheet.what);
        const std::optional<WaylandSession::Window> shown = open();
        ASSERT_TRUE(shown) << describe(session.ownWindows()).toStdString();
        session.click(fromTopRight(shown->rect, test::DesktopPopover::kAccountMenu));
        // With XWayland the keys go through the X server, which may hand them on before the click has come through
        // sway; on Wayland sway hands the click and the keys on in the order it was given them, and the program opens
        // the menu as it reads the click.
        if (xwayland) {
            ASSERT_TRUE(test::spinUntil([&] { return menuShown(session); }, kShows)) << "the account's menu";
        }
        for (int i = 0; i < sheet.presses; ++i)
            session.key(sheet.entry);
        session.key("Return");
        ASSERT_TRUE(test::spinUntil([&] { return sheetOf(session, *shown).has_value(); }, kShows))
            << describe(session.ownWindows()).toStdString() << session.log().toStdString();
        QElapsedTimer opened;
        opened.start();
        for (const int after : {1000, 3000}) {
            test::spinUntil([&] { return opened.elapsed() >= after; }, std::chrono::milliseconds(after + 1000));
            const std::optional<WaylandSession::Window> over = popover(session);
            const std::optional<WaylandSession::Window> held = over ? sheetOf(session, *over) : std::nullopt;
            ASSERT_TRUE(over && held) << describe(session.ownWindows()).toStdString();
            SCOPED_TRACE(after);
            const std::string windows = describe(session.ownWindows()).toStdString();
            EXPECT_TRUE(over->rect.contains(held->rect)) << "the sheet hangs inside the popover\n" << windows;
            EXPECT_GT(held->layer, over->layer) << "the sheet is over the popover\n" << windows;
            EXPECT_TRUE(held->focused) << "the sheet has the keyboard\n" << windows;
        }
        // A click on the popover beside the sheet: sway raises the popover and gives it the keyboard, which the
        // modal sheet takes back, over the popover again.
        const std::optional<WaylandSession::Window> over = popover(session);
        ASSERT_TRUE(over);
        session.click(QPoint(over->rect.center().x(), over->rect.bottom() - 40));
        EXPECT_TRUE(test::spinUntil([&] { return sheetOnTop(session); }, kShows))
            << "after a click on the popover\n"
            << describe(session.ownWindows()).toStdString();
        session.shoot(QStringLiteral("wayland-sheet-clicked-") + (xwayland ? "xwayland-" : "alone-") +
                      QString::fromLatin1(sheet.entry));

        // What is typed into the rename sheet stays there. Typed with XWayland, where the test reads it back from the
        // clipboard; the keyboard sway takes for a real one has no letters.
        const bool typing = xwayland && std::string_view(sheet.entry) == "Down";
        if (typing) {
            for (const char* letter : {"n", "i", "g", "h", "t"})
                session.key(letter);
        }

        // Closed from outside, the popover takes the sheet with it; opened again, it brings the sheet back over it.
        for (const bool opens : {false, true}) {
            toggle();
            EXPECT_TRUE(test::spinUntil(
                [&] { return opens ? sheetOnTop(session) : session.ownWindows().isEmpty(); }, kShows))
                << (opens ? "opened again" : "closed") << "\n"
                << describe(session.ownWindows()).toStdString();
        }
        if (typing) {
            // The next key goes on from where the typing stopped; all of it selected and copied, then pasted.
            for (const char* key : {"s", "ctrl+a", "ctrl+c"})
                session.key(key);
            std::optional<QString> held;
            EXPECT_TRUE(test::spinUntil(
                [&] { return (held = session.x()->clipboard(kShows)) == QStringLiteral("nights"); }, kShows))
                << "the sheet's field holds " << (held ? held->toStdString() : std::string("no text"));
        }

        // The popover shown again may be another window to sway.
        session.key("Escape");
        EXPECT_TRUE(test::spinUntil(
            [&] {
                const std::optional<WaylandSession::Window> now = popover(session);
                return now && !sheetOf(session, *now);
            },
            kShows))
            << "Escape closes the sheet\n"
            << describe(session.ownWindows()).toStdString();
        ASSERT_TRUE(close()) << describe(session.ownWindows()).toStdString();
    }
    // sway found every sheet it was asked to bring forward.
    EXPECT_FALSE(session.programOutput().contains(QStringLiteral("ombrix: sway did not bring a dialog forward")))
        << session.log().toStdString();
}

INSTANTIATE_TEST_SUITE_P(DesktopWayland, DesktopWaylandSheet,
                         testing::Values(WaylandSession::XServer::xwayland, WaylandSession::XServer::none),
                         [](const testing::TestParamInfo<WaylandSession::XServer>& info) {
                             return info.param == WaylandSession::XServer::xwayland ? "OnXWayland" : "OnWaylandAlone";
                         });

} // namespace
} // namespace ombrix
