#include "design/ToastNotifications.h"
#include "platform/DesktopNotifications.h"
#include "support/FakeNotificationServer.h"
#include "support/PrivateBus.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCall>

#include <gtest/gtest.h>

namespace ombrix {
namespace {

using namespace std::chrono_literals;
using Shown = test::FakeNotificationServer::Shown;

Toast::Style passing(const char* title, const char* caption) {
    return Toast::Style{QString::fromUtf8(title), QString::fromUtf8(caption), {QStringLiteral("#")}, Qt::white};
}

Toast::Style staying(const char* title, const char* action) {
    Toast::Style style = passing(title, "left waiting");
    style.action = QString::fromUtf8(action);
    return style;
}

// The toasts' road through a notification server of the test's own on a bus of its own.
struct NotifiedToasts : ::testing::Test {
    test::PrivateBus bus;
    test::FakeNotificationServer server;
    QDBusConnection client{QString()};
    std::unique_ptr<DesktopNotifications> notifications;
    std::unique_ptr<ToastNotifications> toasts;

    void SetUp() override {
        ASSERT_TRUE(server.serve(bus.connect()));
        client = bus.connect();
        notifications = std::make_unique<DesktopNotifications>(client);
        toasts = std::make_unique<ToastNotifications>(*notifications);
    }

    // Everything the server sent the program before now has reached it: a call's answer comes after them.
    void settle() {
        const QDBusPendingCall ping = client.asyncCall(QDBusMessage::createMethodCall(
            DesktopNotifications::kService, DesktopNotifications::kPath, DesktopNotifications::kInterface,
            QStringLiteral("GetCapabilities")));
        EXPECT_TRUE(test::spinUntil([&] { return ping.isFinished(); }, 5s));
        QCoreApplication::processEvents();
    }

    // Waits until the server has shown `count` notifications in all and the program has its answers.
    Shown waitShown(qsizetype count) {
        EXPECT_TRUE(test::spinUntil([&] { return server.shown.size() >= count; }, 5s));
        settle();
        return server.shown.value(count - 1);
    }
};

TEST_F(NotifiedToasts, APassingToastIsAShortNotificationThatTheNextOneReplaces) {
    toasts->show(passing("WAITING", "<b>dev</b> & \"ops\" asks"));
    const Shown first = waitShown(1);
    EXPECT_EQ(first.application, "Ombrix");
    EXPECT_EQ(first.summary, "WAITING");
    // Never markup: the caption reaches the server escaped.
    EXPECT_EQ(first.body, "&lt;b&gt;dev&lt;/b&gt; &amp; &quot;ops&quot; asks");
    EXPECT_TRUE(first.actions.isEmpty());
    EXPECT_EQ(first.timeout, 2600);
    EXPECT_EQ(first.replaces, 0u);

    // One toast at a time: the next takes its place.
    toasts->show(passing("BACK", "engine is back"));
    const Shown second = waitShown(2);
    EXPECT_EQ(second.replaces, first.id);
    EXPECT_EQ(second.id, first.id);

    // A press handler without an action label makes no staying toast either.
    bool pressed = false;
    toasts->show(passing("NOTE", "plain"), [&] { pressed = true; });
    const Shown third = waitShown(3);
    EXPECT_TRUE(third.actions.isEmpty());
    server.click(third.id, DesktopNotifications::kDefaultAction);
    settle();
    EXPECT_FALSE(pressed);
}

TEST_F(NotifiedToasts, AStayingToastStaysUntilClickedThenGoesAndRunsItsActionOnce) {
    int pressed = 0;
    toasts->show(staying("OVERDUE", "Open"), [&] { ++pressed; });
    const Shown reminder = waitShown(1);
    EXPECT_EQ(reminder.actions, (QStringList{"default", "Open"}));
    EXPECT_EQ(reminder.timeout, 0);

    // A passing toast goes beside it, not over it.
    toasts->show(passing("BACK", "engine is back"));
    const Shown note = waitShown(2);
    EXPECT_NE(note.id, reminder.id);
    EXPECT_EQ(note.replaces, 0u);

    // A click on another notification, or a stranger's number, does nothing.
    server.click(note.id, DesktopNotifications::kDefaultAction);
    server.click(reminder.id + 100, DesktopNotifications::kDefaultAction);
    settle();
    EXPECT_EQ(pressed, 0);

    // Its button or the notification itself: taken away, then the action runs, once.
    server.click(reminder.id, QStringLiteral("Open"));
    ASSERT_TRUE(test::spinUntil([&] { return pressed == 1; }, 5s));
    EXPECT_TRUE(test::spinUntil([&] { return server.closedByCaller.contains(reminder.id); }, 5s));
    server.click(reminder.id, DesktopNotifications::kDefaultAction);
    settle();
    EXPECT_EQ(pressed, 1);
}

TEST_F(NotifiedToasts, DismissedOrClosedByTheUserAStayingToastRunsNothing) {
    bool pressed = false;
    toasts->show(staying("OVERDUE", "Open"), [&] { pressed = true; });
    const Shown first = waitShown(1);
    // The next reminder takes the place of the first.
    toasts->show(staying("OVERDUE 2", "Open"), [&] { pressed = true; });
    const Shown second = waitShown(2);
    EXPECT_EQ(second.replaces, first.id);

    toasts->dismiss();
    ASSERT_TRUE(test::spinUntil([&] { return server.closedByCaller.contains(second.id); }, 5s));
    server.click(second.id, DesktopNotifications::kDefaultAction);

    toasts->show(staying("OVERDUE 3", "Open"), [&] { pressed = true; });
    const Shown third = waitShown(3);
    server.dismissByUser(third.id);
    server.click(third.id, DesktopNotifications::kDefaultAction);
    settle();
    EXPECT_FALSE(pressed);
}

TEST_F(NotifiedToasts, ANotificationAnsweredAfterANewerToastOrADismissalDoesNotStay) {
    // Both are sent before the server answers the first: the first must not stay beside the second.
    toasts->show(staying("ONE", "Open"), [] {});
    toasts->show(staying("TWO", "Open"), [] {});
    waitShown(2);
    ASSERT_TRUE(test::spinUntil([&] { return server.closedByCaller.contains(server.shown[0].id); }, 5s));
    EXPECT_FALSE(server.closedByCaller.contains(server.shown[1].id));

    // Dismissed before its number is known: closed once it is.
    toasts->show(staying("THREE", "Open"), [] {});
    toasts->dismiss();
    waitShown(3);
    EXPECT_TRUE(test::spinUntil([&] { return server.closedByCaller.contains(server.shown[2].id); }, 5s));
}

} // namespace
} // namespace ombrix
