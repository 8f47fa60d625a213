#pragma once

#include "accounts/service/AccountsRoute.h"
#include "accounts/service/AccountsStore.h"
#include "watch/ServiceFrame.h"
#include "design/Chime.h"
#include "design/StepStatus.h"
#include "foundation/AccountsClock.h"
#include "foundation/CancelToken.h"
#include "lifecycle/OnboardingFrame.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace ombrix {

// The welcome's state and what it does: which of the four pages shows, how far the three needs of the ready page
// are met, whether the engine saw a first session while the try page waited, and when the finale began. The pages
// draw it and call its operations; it alone writes the onboarding lines to the engine and asks the accounts service
// to start the keep-alive service and to install the terminal command.
//
// Main thread only. Each published field announces every assignment with its own signal and with `changed`. Work
// that waits (the two requests, the hint) checks when it resumes that the model still exists.
class OnboardingModel final : public QObject {
    Q_OBJECT
public:
    enum class Step { hello = 0, ready = 1, tryIt = 2, done = 3 };
    static const QList<Step>& allSteps();
    // 0 to 3, nothing else.
    static std::optional<Step> stepFrom(int raw);
    static int raw(Step step) { return int(step); }

    // The start of the keep-alive service asked from the welcome.
    class Daemon {
    public:
        enum class Kind { idle, starting, started, failed };
        static Daemon idle() { return Daemon(Kind::idle); }
        static Daemon starting() { return Daemon(Kind::starting); }
        static Daemon started() { return Daemon(Kind::started); }
        static Daemon failed(QString message) { return Daemon(Kind::failed, std::move(message)); }

        Kind kind() const { return m_kind; }
        // The text to show, for `failed`; empty otherwise.
        const QString& message() const { return m_message; }
        bool operator==(const Daemon&) const = default;

    private:
        explicit Daemon(Kind kind, QString message = {}) : m_kind(kind), m_message(std::move(message)) {}
        Kind m_kind;
        QString m_message;
    };

    enum class Need { accounts, daemon, command };

    using Send = std::function<void(const QString& line)>;
    using Open = std::function<void(const AccountsRoute& route)>;
    using Play = std::function<void(Chime::Sound sound)>;
    using Action = std::function<void()>;
    using Now = std::function<QDateTime()>;

    static constexpr double kHintAfter = 20.0;

    // Building the model enters no step: no line, no timer, no chime. `now` and `timer` default to the system's
    // clock and the event loop's timers; tests give their own.
    OnboardingModel(AccountsStore* store, Step step, bool again, Daemon daemon, std::optional<ServiceFrame> service,
                    std::optional<OnboardingFrame::Tried> tried, bool silent, Send send, Now now = {},
                    std::shared_ptr<AccountsClock> timer = {}, QObject* parent = nullptr);
    ~OnboardingModel() override;

    // Published fields.
    Step step() const { return m_step; }
    bool forward() const { return m_forward; }
    const Daemon& daemon() const { return m_daemon; }
    const std::optional<ServiceFrame>& service() const { return m_service; }
    void setService(std::optional<ServiceFrame> service);
    bool installing() const { return m_installing; }
    const std::optional<QString>& commandFailure() const { return m_commandFailure; }
    const std::optional<OnboardingFrame::Tried>& tried() const { return m_tried; }
    bool silent() const { return m_silent; }
    const QDateTime& finaleSince() const { return m_finaleSince; }

    // Plain fields.
    AccountsStore* store() const { return m_store; }
    bool again() const { return m_again; }
    Open open = [](const AccountsRoute&) {};
    Action close = [] {};
    Play play = [](Chime::Sound) {};
    Action openTerminal = &OnboardingModel::openDefaultTerminal;
    // Seconds without a tried session before the try page shows its hint; finite and not negative.
    double hintAfter() const { return m_hintAfter; }
    void setHintAfter(double seconds);
    // When set, the finale draws its burst this many seconds after `finaleSince`, whatever the clock says.
    std::optional<double> frozen;

    // Read by the pages.
    QString say(const QString& french, const QString& english) const;
    StepStatus accountsStatus() const;
    StepStatus daemonStatus() const;
    StepStatus commandStatus() const;
    std::optional<Need> next() const;
    QString tryCommand() const;
    // Seconds of the finale so far, or the frozen moment.
    double finaleTime() const;

    // Operations.
    void go(Step step);
    void see(const OnboardingFrame& frame);
    QCoro::Task<> startDaemon();
    QCoro::Task<> installCommand();
    void finish();
    void dismissed();

    // Starts the desktop's default terminal, detached, without arguments; nothing when there is none.
    static void openDefaultTerminal();

signals:
    void changed();
    void stepChanged();
    void forwardChanged();
    void daemonChanged();
    void serviceChanged();
    void installingChanged();
    void commandFailureChanged();
    void triedChanged();
    void silentChanged();
    void finaleSinceChanged();

private:
    void leave(Step step);
    void enter(Step step);
    void end(const QString& reason);
    void sayLater();
    void startHint();
    void cancelHint();
    QCoro::Task<> hint(CancelToken cancel);

    void setStep(Step step);
    void setForward(bool forward);
    void setDaemon(Daemon daemon);
    void setInstalling(bool installing);
    void setCommandFailure(std::optional<QString> failure);
    void setTried(std::optional<OnboardingFrame::Tried> tried);
    void setSilent(bool silent);
    void setFinaleSince(QDateTime since);

    QPointer<AccountsStore> m_store;
    Step m_step;
    bool m_forward = true;
    Daemon m_daemon;
    std::optional<ServiceFrame> m_service;
    bool m_installing = false;
    std::optional<QString> m_commandFailure;
    std::optional<OnboardingFrame::Tried> m_tried;
    bool m_silent;
    QDateTime m_finaleSince;
    bool m_again;
    Send m_send;
    Now m_now;
    std::shared_ptr<AccountsClock> m_timer;
    double m_hintAfter = kHintAfter;
    std::optional<CancelToken> m_hint;
    bool m_saidOn = false;
    bool m_saidLater = false;
    bool m_ended = false;
};

} // namespace ombrix
