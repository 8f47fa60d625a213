#include "desktop/DesktopSession.h"
#include "desktop/WaylandSession.h"
#include "support/TestSupport.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>

#include <gtest/gtest.h>

namespace ombrix {
namespace {

using namespace std::chrono_literals;
using test::WaylandSession;

constexpr auto kShows = 10s;
constexpr auto kToast = 60s;

QString describe(const QList<WaylandSession::Window>& windows) {
    QString text;
    for (const WaylandSession::Window& w : windows)
        text += QStringLiteral("  \"%1\" (%2) %3x%4+%5+%6 %7\n")
                    .arg(w.title, w.appId)
                    .arg(w.rect.width())
                    .arg(w.rect.height())
                    .arg(w.rect.x())
                    .arg(w.rect.y())
                    .arg(w.floating ? QStringLiteral("floating") : QStringLiteral("TILED"));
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

} // namespace
} // namespace ombrix
