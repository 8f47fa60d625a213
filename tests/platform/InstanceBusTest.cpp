#include "platform/InstanceBus.h"
#include "platform/DesktopNotifications.h"
#include "platform/SystemLog.h"
#include "platform/front/BusHandOver.h"
#include "support/FakeNotificationServer.h"
#include "support/HugeBusCall.h"
#include "support/PrivateBus.h"
#include "support/TestSupport.h"

#include <QDBusConnectionInterface>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <dbus/dbus.h>

#include <future>

namespace ombrix {
namespace {

using namespace std::chrono_literals;

TEST(InstanceBus, OneOwnerOfTheNameAndOnlyItsOwnCallsAreAnswered) {
    test::PrivateBus bus;
    const QString identifier = QStringLiteral("app.ombrix.desktop");
    InstanceBus first(identifier, bus.connect());
    InstanceBus second(identifier, bus.connect());
    EXPECT_EQ(first.claim(), InstanceBus::Claim::owned);
    EXPECT_EQ(second.claim(), InstanceBus::Claim::taken) << "no queueing, no replacement";
    EXPECT_EQ(second.claim(), InstanceBus::Claim::taken);

    int opens = 0;
    QStringList captures;
    QObject::connect(&first, &InstanceBus::openRequested, [&] { ++opens; });
    QObject::connect(&first, &InstanceBus::captureRequested, [&](const QString& path) { captures << path; });
    // A post returns once the owner has acted on it: a caller that ends right after its post is not forgotten
    // while the owner still asks the bus who it was.
    QDBusConnection caller = bus.connect();
    InstanceBus::postOpen(QStringLiteral("another.bundle"), caller);
    InstanceBus::postCapture(std::nullopt, QStringLiteral("/tmp/none.png"), caller);
    EXPECT_EQ(opens, 0) << "a call for another bundle is ignored";
    EXPECT_TRUE(captures.isEmpty());
    InstanceBus::postOpen(identifier, caller);
    EXPECT_EQ(opens, 1);
    InstanceBus::postCapture(identifier, QStringLiteral("/tmp/a.png"), caller);
    EXPECT_EQ(captures, QStringList{"/tmp/a.png"});

    InstanceBus open(std::nullopt, bus.connect());
    EXPECT_EQ(open.claim(), InstanceBus::Claim::taken);
}

TEST(InstanceBus, ABundleWithoutIdentifierAcceptsCallsForAnyObject) {
    test::PrivateBus bus;
    InstanceBus running(std::nullopt, bus.connect());
    ASSERT_EQ(running.claim(), InstanceBus::Claim::owned);
    int opens = 0;
    QObject::connect(&running, &InstanceBus::openRequested, [&] { ++opens; });
    InstanceBus::postOpen(QStringLiteral("whatever"), bus.connect());
    InstanceBus::postOpen(std::nullopt, bus.connect());
    EXPECT_EQ(opens, 2);
}

TEST(InstanceBus, ALaunchHandsOverToAnyOwnerAndGoesOnOnlyWhenThereIsNone) {
    // The launcher asks with the bus library alone; the owner answering it is the instance's own bus object.
    test::PrivateBus bus;
    const QString identifier = QStringLiteral("app.ombrix.desktop");
    const std::string address = bus.address().toStdString();
    EXPECT_EQ(BusHandOver::ask(identifier.toStdString(), address), BusHandOver::Answer::nobody);
    EXPECT_EQ(BusHandOver::ask(identifier.toStdString(), "unix:path=/nonexistent/ombrix-bus"),
              BusHandOver::Answer::nobody)
        << "no bus: nobody to ask";

    InstanceBus running(identifier, bus.connect());
    ASSERT_EQ(running.claim(), InstanceBus::Claim::owned) << "asking took nothing of the name";
    int opens = 0;
    QObject::connect(&running, &InstanceBus::openRequested, [&] { ++opens; });
    // The owner answers on this thread's event loop while the launcher blocks: the launcher asks from another one.
    const auto ask = [&](const std::string& object) {
        std::future<BusHandOver::Answer> answer =
            std::async(std::launch::async, [=] { return BusHandOver::ask(object, address); });
        EXPECT_TRUE(test::spinUntil([&] { return answer.wait_for(0s) == std::future_status::ready; }, 20s));
        return answer.get();
    };
    EXPECT_EQ(ask(identifier.toStdString()), BusHandOver::Answer::asked);
    EXPECT_TRUE(test::spinUntil([&] { return opens == 1; }, 5s));
    // An owner that refuses the call still runs: no second instance beside it.
    EXPECT_EQ(ask("another.bundle"), BusHandOver::Answer::asked);
    EXPECT_EQ(ask(""), BusHandOver::Answer::asked) << "a bundle without identifier is refused as well";
    EXPECT_EQ(opens, 1);
    // A text the bus cannot carry is sent as none, not given to the bus library, which would end the process.
    EXPECT_EQ(ask(std::string("app.ombrix\xff\0x", 13)), BusHandOver::Answer::asked);
    EXPECT_EQ(opens, 1);
}

TEST(InstanceBus, ACallOf64MiBLeavesTheInstanceAnsweringTheNextLaunch) {
    test::PrivateBus bus;
    const QString identifier = QStringLiteral("app.ombrix.desktop");
    const std::string address = bus.address().toStdString();
    InstanceBus running(identifier, bus.connect());
    ASSERT_EQ(running.claim(), InstanceBus::Claim::owned);
    int opens = 0;
    QObject::connect(&running, &InstanceBus::openRequested, [&] { ++opens; });
    // Waited for until the instance has answered it: it has been read whole and let go of.
    const std::string name = InstanceBus::serviceName().toStdString();
    auto huge = test::hugeBusCall(address, name, "/", name, "open", 64 << 20);
    ASSERT_TRUE(test::spinUntil([&] { return huge.wait_for(0s) == std::future_status::ready; }, 120s));
    EXPECT_EQ(huge.get(), DBUS_ERROR_ACCESS_DENIED) << "refused: not this instance's object";
    EXPECT_EQ(opens, 0);

    // A launch as a user makes it, well within the launcher's bound.
    std::future<BusHandOver::Answer> launch =
        std::async(std::launch::async, [&] { return BusHandOver::ask(identifier.toStdString(), address); });
    EXPECT_TRUE(test::spinUntil([&] { return opens == 1; }, 10s)) << "the popover opens";
    ASSERT_TRUE(test::spinUntil([&] { return launch.wait_for(0s) == std::future_status::ready; }, 20s));
    EXPECT_EQ(launch.get(), BusHandOver::Answer::asked);
}

TEST(InstanceBus, TheNameIsFreeAgainOnceTheOwnerGoes) {
    test::PrivateBus bus;
    {
        InstanceBus first(std::nullopt, bus.connect());
        ASSERT_EQ(first.claim(), InstanceBus::Claim::owned);
    }
    InstanceBus next(std::nullopt, bus.connect());
    EXPECT_EQ(next.claim(), InstanceBus::Claim::owned);
    EXPECT_EQ(InstanceBus(std::nullopt, QDBusConnection(QStringLiteral("not-connected"))).claim(),
              InstanceBus::Claim::noBus);
}

TEST(DesktopNotifications, PostsTheTitleAsSummaryAndTheBodyEscaped) {
    test::PrivateBus bus;
    QDBusConnection server = bus.connect();
    test::FakeNotificationServer fake;
    ASSERT_TRUE(fake.serve(server));

    DesktopNotifications notifications(bus.connect());
    notifications.post(QStringLiteral("Build <done>"), QStringLiteral("<b>5</b> tests & 'one' \"ok\""));
    ASSERT_TRUE(test::spinUntil([&] { return !fake.shown.isEmpty(); }, 5s));
    const test::FakeNotificationServer::Shown& call = fake.shown.first();
    EXPECT_EQ(call.application, "Ombrix");
    EXPECT_EQ(call.summary, "Build <done>");
    EXPECT_EQ(call.body, "&lt;b&gt;5&lt;/b&gt; tests &amp; &#39;one&#39; &quot;ok&quot;");
    EXPECT_EQ(call.timeout, -1);

    // With no server nothing fails.
    DesktopNotifications(QDBusConnection(QStringLiteral("not-connected"))).post("a", "b");
}

TEST(DesktopNotifications, AServerThatFallsBehindGetsAFewCallsAtATimeTheNextWaitAndTheRestAreDroppedSaidOnce) {
    constexpr int inFlight = DesktopNotifications::kInFlightBound;
    const auto title = [](int i) { return QStringLiteral("Notice %1").arg(i, 4, 10, QLatin1Char('0')); };
    const struct {
        const char* name;
        int posts;
        qsizetype body;
        qsizetype waiting; // of the posts past those in flight, those that wait their turn
    } cases[] = {
        {"short notices", inFlight + int(DesktopNotifications::kWaitingBound) + 50, 10,
         DesktopNotifications::kWaitingBound},
        {"long notices", 40, 100'000, DesktopNotifications::kWaitingText / (11 + 100'000)},
    };
    QStringList logged;
    SystemLog::setSink([&](const QString& line) { logged << line; });
    const auto restore = qScopeGuard([] { SystemLog::setSink({}); });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        logged.clear();
        test::PrivateBus bus;
        test::FakeNotificationServer server;
        server.holding = true;
        ASSERT_TRUE(server.serve(bus.connect()));
        DesktopNotifications notifications(bus.connect());
        QList<quint32> posted;
        const auto flood = [&] {
            for (int i = 0; i < c.posts; ++i) {
                DesktopNotifications::Notice notice;
                notice.title = title(i);
                notice.body = QString(c.body, QLatin1Char('x'));
                notifications.post(notice, [&](quint32 id) { posted << id; });
            }
        };
        flood();
        EXPECT_EQ(notifications.inFlight(), inFlight);
        EXPECT_EQ(notifications.waiting(), c.waiting);
        EXPECT_EQ(logged, QStringList{DesktopNotifications::kDroppedLine}) << "said once";

        // Nothing more reaches the server until it answers; then the waiting ones follow, in order, a few at a time.
        ASSERT_TRUE(test::spinUntil([&] { return server.held() == inFlight; }, 10s));
        const qsizetype sent = inFlight + c.waiting;
        while (server.held() > 0) {
            EXPECT_LE(server.held(), inFlight);
            server.answerHeld();
            ASSERT_TRUE(test::spinUntil([&] { return server.held() > 0 || posted.size() == sent; }, 10s));
        }
        ASSERT_EQ(server.shown.size(), sent) << "the dropped ones never go";
        for (int i = 0; i < sent; ++i)
            EXPECT_EQ(server.shown[i].summary, title(i));
        EXPECT_EQ(posted.size(), sent);
        EXPECT_EQ(notifications.inFlight(), 0);

        // Caught up: the next time the server falls that far behind is said again.
        flood();
        EXPECT_EQ(logged.size(), 2);
    }
}

} // namespace
} // namespace ombrix
