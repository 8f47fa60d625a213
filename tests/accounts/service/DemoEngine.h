#pragma once

#include "accounts/service/AccountsStore.h"
#include "app/BrainProcess.h"
#include "foundation/RecordCodec.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <QCoroTask>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <optional>

namespace ombrix::test {

// The bundled demonstration engine under the real Node runtime, serving the fixture page state, or its own bundled
// scenario (what `./dev run` shows).
class DemoEngine {
public:
    enum class Scenario { Fixture, Bundled };

    // `extra` adds to the fixture scenario: resting `sessions`, how a `move` ends.
    explicit DemoEngine(Scenario which = Scenario::Fixture, const codec::Json& extra = codec::Json::object()) {
        BrainProcess::Configuration configuration;
        configuration.environment = {
            {"HOME", m_home.path()},
            {"PATH", "/usr/local/bin:/usr/bin:/bin"},
            {"SHELL", fixturePath("brain/quiet-shell")},
            {"NODE_COMPILE_CACHE", QDir(m_home.path()).filePath("cache")},
        };
        if (which == Scenario::Fixture) {
            const auto page = codec::parseDocument(readFixture(QStringLiteral("page-state.json")).toStdString());
            codec::Json scenario = {{"page", *page}, {"frames", codec::Json::array()}};
            scenario.update(extra);
            QFile file(m_home.filePath(QStringLiteral("scenario.json")));
            file.open(QIODevice::WriteOnly);
            file.write(QByteArray::fromStdString(scenario.dump()));
            configuration.environment.insert("TALLYPORT_DEMO_SCENARIO", file.fileName());
        }
        configuration.resourceDirectory = resourcesDirectory();
        host = std::make_unique<BrainProcess>(configuration);
        host->onLog = [this](const QString& line) { logs << line; };
        host->onReady = [this](const QUrl& url, const QString&) { ready = url; };
    }
    ~DemoEngine() { QCoro::waitFor(host->stop()); }

    // The engine's ready address, once announced.
    std::optional<QString> start() {
        if (const auto failure = QCoro::waitFor(host->start())) {
            ADD_FAILURE() << failure->message.toStdString();
            return std::nullopt;
        }
        if (!spinUntil([&] { return ready.has_value(); }, std::chrono::seconds(15))) {
            ADD_FAILURE() << "no ready frame: " << logs.join('\n').toStdString();
            return std::nullopt;
        }
        return ready->toString(QUrl::FullyEncoded);
    }

    // A store on the system clock attached to the engine's service, once it holds the page; its chimes are recorded
    // in `chimes`. Null when the engine did not start.
    std::unique_ptr<AccountsStore> attachedStore(QList<Chime::Sound>& chimes) {
        const auto address = start();
        if (!address)
            return nullptr;
        const auto client = AccountsAPI::create(*address);
        if (!client.ok()) {
            ADD_FAILURE() << client.localizedDescription().toStdString();
            return nullptr;
        }
        auto store = std::make_unique<AccountsStore>(AccountsClock::system(),
                                                     [&chimes](Chime::Sound sound) { chimes.append(sound); });
        store->attach(client.value());
        if (!spinUntil([&] { return store->state().has_value(); }, std::chrono::seconds(10)))
            ADD_FAILURE() << "no page state";
        return store;
    }

    std::unique_ptr<BrainProcess> host;
    QStringList logs;
    std::optional<QUrl> ready;

private:
    QTemporaryDir m_home;
};

} // namespace ombrix::test
