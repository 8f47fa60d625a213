#include "app/BrainProcess.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <QCoroTask>

#include <gtest/gtest.h>

namespace ombrix {
namespace {

using namespace std::chrono_literals;

// The bundled demonstration engine under the real Node runtime, playing the test scenario.
class DemoEngine {
public:
    DemoEngine() {
        BrainProcess::Configuration configuration;
        configuration.environment = {
            {"HOME", m_home.path()},
            {"PATH", "/usr/local/bin:/usr/bin:/bin"},
            {"SHELL", test::fixturePath("brain/quiet-shell")},
            {"NODE_COMPILE_CACHE", QDir(m_home.path()).filePath("cache")},
            {"TALLYPORT_DEMO_SCENARIO", test::fixturePath("brain/scenario.json")},
        };
        configuration.resourceDirectory = test::resourcesDirectory();
        host = std::make_unique<BrainProcess>(configuration);
        host->onLog = [this](const QString& line) { logs << line; };
        host->onExit = [this](qint32 status) { exits << status; };
        host->onReady = [this](const QUrl& url, const QString&) { ready = url; };
        host->onTower = [this](const TowerFrame& frame) { tower = frame; };
        host->onWaiting = [this](const WaitingFrame& frame) { waiting = frame; };
        host->onOverdue = [this](const QList<WaitingSession>& sessions) { overdue = sessions; };
        host->onAgents = [this](const AgentsFrame& frame) { agents = frame; };
        host->onNotify = [this](const NotificationFrame& frame) { notification = frame; };
        host->onService = [this](const ServiceFrame& frame) { service = frame; };
        host->onOnboarding = [this](const OnboardingFrame& frame) { onboarding = frame; };
    }
    ~DemoEngine() { QCoro::waitFor(host->stop()); }

    std::unique_ptr<BrainProcess> host;
    QStringList logs;
    QList<qint32> exits;
    std::optional<QUrl> ready;
    std::optional<TowerFrame> tower;
    std::optional<WaitingFrame> waiting;
    std::optional<QList<WaitingSession>> overdue;
    std::optional<AgentsFrame> agents;
    std::optional<NotificationFrame> notification;
    std::optional<ServiceFrame> service;
    std::optional<OnboardingFrame> onboarding;

private:
    QTemporaryDir m_home;
};

struct Reply {
    int status = 0;
    QByteArray body;
};

Reply get(const QUrl& url) {
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(5000);
    QNetworkReply* reply = manager.get(request);
    test::spinUntil([&] { return reply->isFinished(); });
    Reply result{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
    delete reply;
    return result;
}

TEST(BrainDemoEngine, AnnouncesItsServicePlaysItsScenarioAndAnswersCommands) {
    DemoEngine engine;
    const auto failure = QCoro::waitFor(engine.host->start());
    ASSERT_EQ(failure, std::nullopt) << failure->message.toStdString();
    EXPECT_TRUE(engine.logs.value(0).startsWith("brain mode=bundled runtime=")) << engine.logs.value(0).toStdString();
    ASSERT_TRUE(test::spinUntil([&] { return engine.notification.has_value(); }, 15s))
        << engine.logs.join('\n').toStdString();

    ASSERT_TRUE(engine.ready);
    EXPECT_EQ(engine.ready->scheme(), "http");
    EXPECT_EQ(engine.ready->host(), "127.0.0.1");
    const QString token = QUrlQuery(*engine.ready).queryItemValue("t");
    EXPECT_EQ(token.size(), 48);
    EXPECT_EQ(engine.tower->tone, "out");
    EXPECT_TRUE(engine.waiting->sessions.isEmpty());
    ASSERT_EQ(engine.overdue->size(), 1);
    EXPECT_EQ(engine.overdue->value(0).id, "w1");
    EXPECT_FALSE(engine.agents->goodbye);
    EXPECT_EQ(engine.service->up, true);
    EXPECT_TRUE(engine.onboarding->show);
    EXPECT_EQ(*engine.notification, (NotificationFrame{"Fixture", "all played"}));
    // The token never reaches the log.
    for (const auto& line : engine.logs)
        EXPECT_FALSE(line.contains(token)) << line.toStdString();

    // The accounts service answers only with the token.
    QUrl page = *engine.ready;
    page.setPath("/api/accounts");
    const Reply allowed = get(page);
    EXPECT_EQ(allowed.status, 200);
    EXPECT_TRUE(allowed.body.contains("\"locale\":\"fr-FR\"")) << allowed.body.toStdString();
    for (const QString& query : {QString(), QStringLiteral("t=wrong"), "t=" + token + "0", "x=" + token}) {
        page.setQuery(query);
        const Reply refused = get(page);
        EXPECT_EQ(refused.status, 401) << query.toStdString();
        EXPECT_FALSE(refused.body.contains(token.toUtf8()));
    }

    engine.host->send("wait-alert 15");
    engine.host->send("goodbye");
    engine.host->send("service-answer later");
    ASSERT_TRUE(test::spinUntil(
        [&] { return engine.waiting->alertMinutes == 15 && engine.agents->goodbye && engine.service->answer; }));
    EXPECT_EQ(engine.agents->goodbye->stopped, 1);
    EXPECT_EQ(engine.service->answer, "later");

    QCoro::waitFor(engine.host->stop());
    EXPECT_EQ(engine.exits.size(), 1);
}

TEST(BrainDemoEngine, AnswersARequestItCannotReadWithA400AndGoesOn) {
    DemoEngine engine;
    ASSERT_EQ(QCoro::waitFor(engine.host->start()), std::nullopt);
    ASSERT_TRUE(test::spinUntil([&] { return engine.ready.has_value(); }, 15s)) << engine.logs.join('\n').toStdString();

    // Any local process can send this, with or without the token.
    for (const QByteArray& target :
         {QByteArray("//["), "//[?t=" + QUrlQuery(*engine.ready).queryItemValue("t").toUtf8()}) {
        QTcpSocket socket;
        socket.connectToHost("127.0.0.1", quint16(engine.ready->port()));
        ASSERT_TRUE(socket.waitForConnected(5000));
        socket.write("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
        QByteArray answer;
        while (socket.waitForReadyRead(5000))
            answer += socket.readAll();
        EXPECT_TRUE(answer.startsWith("HTTP/1.1 400 ")) << answer.toStdString();
    }

    QUrl page = *engine.ready;
    page.setPath("/api/accounts");
    EXPECT_EQ(get(page).status, 200);
    EXPECT_TRUE(engine.exits.isEmpty());
}

TEST(BrainDemoEngine, EndsWhenItsInputCloses) {
    QProcess node;
    node.setWorkingDirectory(test::resourcesDirectory() + "/brain-dist");
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TALLYPORT_DEMO_SCENARIO", test::fixturePath("brain/scenario.json"));
    node.setProcessEnvironment(environment);
    node.start("node", {"index.mjs"});
    ASSERT_TRUE(node.waitForStarted(5000));
    ASSERT_TRUE(node.waitForReadyRead(10000));
    EXPECT_TRUE(node.readLine().startsWith("@@port@@{\"kind\":\"ready\",\"url\":\"http://127.0.0.1:"));
    node.closeWriteChannel();
    ASSERT_TRUE(node.waitForFinished(10000));
    EXPECT_EQ(node.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(node.exitCode(), 0);
}

} // namespace
} // namespace ombrix
