#pragma once

#include "accounts/service/AccountsNotice.h"
#include "foundation/AccountsClock.h"
#include "foundation/CancelToken.h"
#include "foundation/Lifetime.h"
#include "tower/UpdateController.h"

#include <QObject>
#include <QString>
#include <QThreadPool>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace ombrix {

// The self-update controller behind the tower menu's update row: checks the update server a minute after start,
// every six hours and on request, installs a newer release when allowed, tells the outcome of asked checks and asks
// the application to restart into an installed release. Main thread only; the blocking operations run one at a time
// on the controller's own worker and their results come back here, or are dropped once the controller is gone, which
// ends the operation under way and waits for its worker.
class DesktopUpdates : public QObject, public UpdateController {
    Q_OBJECT
public:
    // What the application gives the controller.
    struct Hooks {
        // Whether texts are French; asked at every use.
        std::function<bool()> french;
        std::function<void(const AccountsNotice&)> notify;
        // Starts the relaunch and quits; answers whether it did.
        std::function<bool()> restart = [] { return true; };
        // Whether an automatic install may start now.
        std::function<bool()> canInstall;
    };

    // The update operations; blocking ones run on the worker. Tests hand in stand-ins.
    struct Operations {
        std::function<std::optional<QString>()> latest;
        std::function<bool(const QString& bundle)> canReplace;
        std::function<std::optional<QString>(const QString& version, const QString& bundle)> install;
        // Takes away what earlier installs left beside the bundle. May be empty.
        std::function<void(const QString& bundle)> tidy;
        // Read on the main thread at each use.
        std::function<QString()> running;
        std::function<QString()> bundle;
        std::function<bool()> isOn;
        // Ends the blocking operations under way and refuses later ones: the controller is going. May be empty.
        std::function<void()> stop;

        // The real server, bundle and user default.
        static Operations live();
    };

    // The outcome of a check the user asked for.
    enum class Answer { noVersion, upToDate, notReplaceable, installFailed, noRestart };

    static constexpr std::chrono::seconds kFirst{60};
    static constexpr std::chrono::hours kPeriod{6};

    explicit DesktopUpdates(Hooks hooks, Operations operations = Operations::live(),
                            std::shared_ptr<AccountsClock> clock = AccountsClock::system(), QObject* parent = nullptr);
    ~DesktopUpdates() override;

    UpdateRowState state() const override;
    QStringList titles() const override;
    void setChanged(std::function<void()> changed) override;
    void check(bool asked) override;

    // (Re)starts the first check's and the periodic check's timers; `stop` ends both. The first start also takes away,
    // on the worker, what earlier installs left.
    void start();
    void stop();
    // The program is quitting: `stop`, and the operation under way (a download, an unpacking, a removal) ends where
    // it is, as later ones do at once; what it leaves goes at the next start.
    void quit();

    bool busy() const { return m_busy; }
    const std::optional<QString>& available() const { return m_available; }
    const std::optional<QString>& installing() const { return m_installing; }
    std::optional<Answer> answer() const { return m_answer; }
    // Whether the first (or retry) timer and the periodic timer are pending.
    bool firstPending() const { return m_first.has_value(); }
    bool periodPending() const { return m_timer.has_value(); }

private:
    struct Said {
        Answer answer;
        QString running;
    };

    QCoro::Task<> run(bool asked);
    void settle(Said said, bool asked, bool error);
    void endQuietly();
    void scheduleFirst();
    QCoro::Task<> firstAfter(CancelToken token);
    QCoro::Task<> periodic(CancelToken token);
    QString text(const char* french, const char* english) const;
    UpdateRowState stateOf(const Said& said) const;
    QString updatingTitle(const QString& version) const;
    QString upToDateTitle(const QString& version) const;

    Hooks m_hooks;
    Operations m_operations;
    std::shared_ptr<AccountsClock> m_clock;
    std::optional<CancelToken> m_timer;
    // The first check, later also the retry of a deferred install: one timer, so that `stop` always ends it.
    std::optional<CancelToken> m_first;
    bool m_busy = false;
    bool m_tidied = false;
    std::optional<QString> m_available;
    std::optional<QString> m_installing;
    std::optional<Answer> m_answer;
    QString m_answerRunning;
    std::function<void()> m_changed = [] {};
    Lifetime m_life;
    QThreadPool m_worker;
};

} // namespace ombrix
