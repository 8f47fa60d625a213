#pragma once

#include "app/BrainError.h"
#include "app/BrainFrame.h"
#include "app/BrainLaunchPlan.h"
#include "app/BrainProcessConfiguration.h"

#include <QByteArrayView>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace ombrix {

class BrainChild;
class BrainPipeReader;
class BrainPipeWriter;

// Hosts the local engine as a child process: launches it, reads its two output pipes line by line, turns
// standard-output lines into frames for the callbacks, writes the admitted commands to its input and stops it.
// Everything runs on the event loop of the thread that made the host (the main thread): the pipes are read when
// they are readable, one block at a time, and the stop is a timer-driven flow. Used on that thread only.
class BrainProcess : public QObject {
    Q_OBJECT
public:
    using Configuration = BrainProcessConfiguration;

    static bool admits(const QString& line);
    // The access token of every query item named t (or T) becomes "[redacted]", up to the next "&", "#" or white
    // space.
    static QString masked(const QString& line);
    // The line as it may be logged: every saying of one of the token's `forms` becomes "[redacted]", in any letter
    // case and with white space anywhere inside it, and then `masked`.
    static QString redacted(const QString& line, const QStringList& forms);

    explicit BrainProcess(Configuration configuration = {}, QObject* parent = nullptr);
    ~BrainProcess() override;

    // The service's address as parsed, and the same address as the frame wrote it and as it was checked.
    std::function<void(const QUrl& url, const QString& address)> onReady;
    std::function<void(const TowerFrame&)> onTower;
    std::function<void(const WaitingFrame&)> onWaiting;
    std::function<void(const QList<WaitingSession>&)> onOverdue;
    std::function<void(const AgentsFrame&)> onAgents;
    std::function<void(const NotificationFrame&)> onNotify;
    std::function<void(const ServiceFrame&)> onService;
    std::function<void(const OnboardingFrame&)> onOnboarding;
    std::function<void(qint32)> onExit;
    // Every diagnostic line, already masked; when unset they go to the system log.
    std::function<void(const QString&)> onLog;

    // Launches the engine unless one runs or a start or stop is under way; answers why it could not.
    QCoro::Task<std::optional<BrainError>> start();
    // Writes one admitted command and a newline; anything else, or no engine to take it, is dropped silently.
    void send(const QString& line);
    // Returns once the engine has ended (SIGTERM, then SIGKILL after 2.5 s) and the host is idle again.
    QCoro::Task<> stop();
    // Sends the engine SIGKILL now, for a quit that cannot wait out the stop's grace; a stop under way then sees it
    // end.
    void kill();
    std::optional<qint32> processIdentifier() const;

    const Configuration& configuration() const { return m_configuration; }

private:
    using Resolution = BrainLaunchPlan::Resolution;
    // Pipe ends may be let go from inside their own handlers: they are deleted once the event loop is back.
    struct Later {
        void operator()(QObject* object) const;
    };

    void childEnded(BrainChild* process, int status);
    void endWhenRead();
    void exited(const std::shared_ptr<BrainChild>& process, int status);
    void closePipes();
    void deliver(qint64 token, bool errors, QByteArrayView utf8);
    void dispatch(const BrainFrame& frame);
    void learnToken(const QString& address);
    void log(const QString& message);

    Configuration m_configuration;
    std::shared_ptr<BrainChild> m_child;
    std::unique_ptr<BrainPipeWriter, Later> m_input;
    std::unique_ptr<BrainPipeReader, Later> m_output;
    std::unique_ptr<BrainPipeReader, Later> m_errors;
    std::optional<QFuture<Resolution>> m_startup;
    std::optional<QFuture<void>> m_stopping;
    std::optional<BrainLaunchPlan> m_launchPlan;
    qint64 m_generation = 0;
    bool m_starting = false;
    // The current child has ended; what it wrote before its end is still being read.
    std::optional<int> m_endStatus;
    // The forms in which the current access token may appear in a line.
    QStringList m_tokenForms;
};

} // namespace ombrix
