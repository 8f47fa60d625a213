#include "app/BrainProcess.h"

#include "foundation/RecordCodec.h"
#include "support/TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <QCoroTask>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace ombrix {
namespace {

using namespace std::chrono_literals;

// The bundled demonstration engine under the real Node runtime, playing the test scenario, or with `locale` its own
// bundled scenario as the application launches it on a desktop in that locale; `more` adds to its environment.
class DemoEngine {
public:
    explicit DemoEngine(std::optional<QString> locale = std::nullopt, const QMap<QString, QString>& more = {}) {
        BrainProcess::Configuration configuration;
        configuration.environment = {
            {"HOME", m_home.path()},
            {"PATH", "/usr/local/bin:/usr/bin:/bin"},
            {"SHELL", test::fixturePath("brain/quiet-shell")},
            {"NODE_COMPILE_CACHE", QDir(m_home.path()).filePath("cache")},
        };
        if (locale)
            configuration.locale = *locale;
        else
            configuration.environment.insert("TALLYPORT_DEMO_SCENARIO", test::fixturePath("brain/scenario.json"));
        configuration.environment.insert(more);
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
        host->onService = [this](const ServiceFrame& frame) {
            service = frame;
            ++services;
        };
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
    int services = 0;
    std::optional<OnboardingFrame> onboarding;

private:
    QTemporaryDir m_home;
};

struct Reply {
    int status = 0;
    QByteArray body;
};

// A GET, or a POST when `body` is given.
Reply call(const QUrl& url, const std::optional<QByteArray>& body = std::nullopt) {
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(5000);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    QNetworkReply* reply = body ? manager.post(request, *body) : manager.get(request);
    test::spinUntil([&] { return reply->isFinished(); });
    Reply result{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
    delete reply;
    return result;
}

Reply get(const QUrl& url) { return call(url); }

// The accounts service's answer at `path`, read as JSON; null when it is not a 2xx JSON answer.
codec::Json serviceJson(const QUrl& ready, const QString& path, const std::optional<codec::Json>& body = std::nullopt,
                        int* status = nullptr) {
    QUrl url = ready;
    url.setPath(path);
    const Reply reply =
        call(url, body ? std::optional<QByteArray>(QByteArray::fromStdString(body->dump())) : std::nullopt);
    if (status)
        *status = reply.status;
    return codec::Json::parse(reply.body.toStdString(), nullptr, false);
}

QStringList needWords(const codec::Json& ready) {
    QStringList words;
    for (const auto& need : ready.value("missing", codec::Json::array()))
        words << QString::fromStdString(need.value("need", std::string()));
    return words;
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

// The bundled story, as the application starts it on a French and on an English desktop: the page's locale and the
// engine's own texts (the sample notification, its notices, its refusals) in the user's language; times that hold
// still from one reload to the next and agree between the tower frame and the page; a keep-alive service that the
// tower, the computers screen and the readiness list tell alike, before and after it is started.
TEST(BrainDemoEngine, TellsItsBundledStoryInTheUsersLanguage) {
    struct Case {
        QString locale;
        QString notification;
        QString renamed;
        QString declined;
        QString started;
    };
    const QList<Case> cases{
        {"fr_FR", "Données d’exemple : le moteur de démonstration tourne.", "Renommé en Perso.",
         "Le moteur de démonstration ne peut pas faire cela ; il ne montre que des données d’exemple.",
         "Le service qui garde vos sessions en vie est actif et à jour."},
        {"en_US", "Sample data: the demonstration engine is running.", "Renamed to Perso.",
         "The demonstration engine cannot do this; it shows sample data only.",
         "The keep-alive service is on and up to date."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale.toStdString());
        DemoEngine engine(c.locale);
        ASSERT_EQ(QCoro::waitFor(engine.host->start()), std::nullopt);
        // The sample notification comes seconds after the tower frame: the page read now shows whether times drift.
        ASSERT_TRUE(test::spinUntil([&] { return engine.notification.has_value(); }, 15s))
            << engine.logs.join('\n').toStdString();
        EXPECT_EQ(engine.notification->body, c.notification);
        const QUrl ready = *engine.ready;

        const codec::Json page = serviceJson(ready, "/api/accounts");
        ASSERT_TRUE(page.is_object());
        EXPECT_EQ(QString::fromStdString(page.value("locale", std::string())), c.locale);
        const codec::Json again = serviceJson(ready, "/api/accounts");
        const auto& view = page.at("view");
        EXPECT_EQ(view.at("rows").at(0).at("nextReset"), again.at("view").at("rows").at(0).at("nextReset"));
        ASSERT_TRUE(engine.tower && !engine.tower->agents.isEmpty());
        const double wall = view.at("fleetWall").at("claude").get<double>();
        EXPECT_EQ(engine.tower->agents.at(0).kind, "claude");
        EXPECT_EQ(engine.tower->agents.at(0).wallAt, wall) << "the tower menu and the popover tell one time";
        EXPECT_EQ(engine.tower->clock, wall);

        const std::string id = view.at("rows").at(0).at("id").get<std::string>();
        const codec::Json renamed = serviceJson(ready, "/api/accounts/rename", codec::Json{{"id", id}, {"label", "Perso"}});
        EXPECT_EQ(QString::fromStdString(renamed.value("notice", std::string())), c.renamed);
        int status = 0;
        const codec::Json opened =
            serviceJson(ready, "/api/accounts/fleet/open", codec::Json{{"target", "studio/s-201"}}, &status);
        EXPECT_EQ(status, 409);
        EXPECT_EQ(QString::fromStdString(opened.value("error", std::string())), c.declined);
        // What the sessions screen offers to bring here from a computer that is on, the moves can plan.
        int offered = 0;
        const codec::Json fleet = serviceJson(ready, "/api/accounts/fleet");
        for (const auto& session : fleet.at("sessions")) {
            const std::string machine = session.value("machine", std::string());
            if (session.value("here", false) || machine != "studio")
                continue;
            QUrl plan = ready;
            plan.setPath(QStringLiteral("/api/accounts/move-plan"));
            QUrlQuery query(plan);
            query.addQueryItem("kind", QString::fromStdString(session.at("kind").get<std::string>()));
            query.addQueryItem("sid", QString::fromStdString(session.at("sid").get<std::string>()));
            query.addQueryItem("from", QString::fromStdString(machine));
            plan.setQuery(query);
            const codec::Json answer = codec::Json::parse(get(plan).body.toStdString(), nullptr, false);
            EXPECT_TRUE(answer.value("ok", false)) << answer.dump();
            ++offered;
        }
        EXPECT_GT(offered, 0);

        // The service is down as the tower says, so the readiness list asks for it and the computers screen offers
        // to start it; no need is listed for what the sample already has (accounts of each kind, linked computers).
        ASSERT_TRUE(engine.service);
        EXPECT_EQ(engine.service->up, false);
        EXPECT_FALSE(serviceJson(ready, "/api/accounts/computers").at("daemon").at("up").get<bool>());
        const QStringList before = needWords(serviceJson(ready, "/api/accounts/ready"));
        EXPECT_TRUE(before.contains("daemon"));
        EXPECT_FALSE(before.contains("account"));
        EXPECT_FALSE(before.contains("link"));
        const int services = engine.services;
        const codec::Json started = serviceJson(ready, "/api/accounts/daemon/start", codec::Json::object());
        EXPECT_EQ(QString::fromStdString(started.value("notice", std::string())), c.started);
        ASSERT_TRUE(test::spinUntil([&] { return engine.services > services; }));
        EXPECT_EQ(engine.service->up, true);
        EXPECT_TRUE(serviceJson(ready, "/api/accounts/computers").at("daemon").at("up").get<bool>());
        EXPECT_FALSE(needWords(serviceJson(ready, "/api/accounts/ready")).contains("daemon"));
        // The application's own line after a start reports the same state.
        engine.host->send("service");
        ASSERT_TRUE(test::spinUntil([&] { return engine.services > services + 1; }));
        EXPECT_EQ(engine.service->up, true);
    }
}

// A real engine keeps reading: the tower and the agents come again, each reading made just then, while every other
// moment they tell stays where it was (times counted from the engine's start do not drift), and a clean-up already
// told keeps its own moment, so it is not told again. The bundled story, read every 200 ms instead of every minute.
TEST(BrainDemoEngine, KeepsSendingFreshReadingsOfTheTowerAndTheAgents) {
    QTemporaryDir folder;
    QFile bundled(test::resourcesDirectory() + "/brain-dist/scenario.json");
    ASSERT_TRUE(bundled.open(QIODevice::ReadOnly));
    codec::Json scenario = codec::Json::parse(bundled.readAll().toStdString());
    EXPECT_FALSE(scenario.contains("readEvery")) << "the bundled story reads every minute";
    scenario["readEvery"] = 200;
    const QString path = folder.filePath("scenario.json");
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::WriteOnly));
    written.write(QByteArray::fromStdString(scenario.dump()));
    written.close();

    DemoEngine engine(QStringLiteral("en_US"), {{"TALLYPORT_DEMO_SCENARIO", path}});
    QList<TowerFrame> towers;
    QList<AgentsFrame> agents;
    engine.host->onTower = [&](const TowerFrame& frame) { towers << frame; };
    engine.host->onAgents = [&](const AgentsFrame& frame) { agents << frame; };
    ASSERT_EQ(QCoro::waitFor(engine.host->start()), std::nullopt);
    ASSERT_TRUE(test::spinUntil([&] { return !towers.isEmpty() && !agents.isEmpty(); }, 15s))
        << engine.logs.join('\n').toStdString();
    ASSERT_TRUE(towers.first().clock && !towers.first().agents.isEmpty());

    engine.host->send("goodbye");
    ASSERT_TRUE(test::spinUntil([&] { return agents.last().goodbye.has_value(); }));
    const AgentsFrame told = agents.last();
    const qsizetype saidTowers = towers.size();
    const qsizetype saidAgents = agents.size();
    ASSERT_TRUE(test::spinUntil([&] { return towers.size() >= saidTowers + 2 && agents.size() >= saidAgents + 2; }));

    const double now = double(QDateTime::currentMSecsSinceEpoch());
    TowerFrame tower = towers.last();
    EXPECT_GT(tower.at, towers.first().at);
    EXPECT_LE(now - tower.at, 5000) << "a reading made just now";
    tower.at = towers.first().at;
    EXPECT_EQ(tower, towers.first()) << "the wall, the clock and the return tell the same moments";

    AgentsFrame reading = agents.last();
    EXPECT_GT(reading.at, told.at);
    EXPECT_LE(now - reading.at, 5000);
    EXPECT_EQ(reading.goodbye, told.goodbye) << "the clean-up keeps its moment";
    reading.at = told.at;
    EXPECT_EQ(reading, told);
}

// The engine run on its own reads the user's locale as the C library would for messages, unless the application
// names one; a C or POSIX locale chooses no language.
TEST(BrainDemoEngine, ReadsTheUsersLocaleFromItsEnvironment) {
    struct Case {
        QMap<QString, QString> environment;
        QString locale;
    };
    const QList<Case> cases{
        {{{"TALLYPORT_LOCALE", "fr_CA"}, {"LC_ALL", "en_GB.UTF-8"}}, "fr_CA"},
        {{{"LC_ALL", "fr_FR.UTF-8"}, {"LC_MESSAGES", "en_GB.UTF-8"}, {"LANG", "en_US.UTF-8"}}, "fr_FR"},
        {{{"LC_MESSAGES", "fr_BE.UTF-8@euro"}, {"LANG", "en_US.UTF-8"}}, "fr_BE"},
        {{{"LC_ALL", ""}, {"LANG", "de_DE.UTF-8"}}, "de_DE"},
        {{{"LC_ALL", "C"}, {"LANG", "fr_FR.UTF-8"}}, "en-US"},
        {{{"LANG", "POSIX"}}, "en-US"},
        {{}, "en-US"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale.toStdString());
        QProcess node;
        node.setWorkingDirectory(test::resourcesDirectory() + "/brain-dist");
        QProcessEnvironment environment;
        environment.insert("PATH", "/usr/local/bin:/usr/bin:/bin");
        for (auto it = c.environment.cbegin(); it != c.environment.cend(); ++it)
            environment.insert(it.key(), it.value());
        node.setProcessEnvironment(environment);
        node.start("node", {"index.mjs"});
        ASSERT_TRUE(node.waitForStarted(5000));
        ASSERT_TRUE(test::spinUntil([&] { return node.canReadLine(); }, 10s));
        const QByteArray line = node.readLine().trimmed();
        const codec::Json frame = codec::Json::parse(line.mid(line.indexOf('{')).toStdString(), nullptr, false);
        ASSERT_TRUE(frame.is_object()) << line.toStdString();
        const codec::Json page = serviceJson(QUrl(QString::fromStdString(frame.value("url", std::string()))),
                                             "/api/accounts");
        EXPECT_EQ(QString::fromStdString(page.value("locale", std::string())), c.locale);
        node.closeWriteChannel();
        EXPECT_TRUE(node.waitForFinished(10000));
    }
}

} // namespace
} // namespace ombrix
