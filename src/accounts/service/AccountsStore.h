#pragma once

#include "accounts/records/AccountDemandSessionView.h"
#include "accounts/records/AccountView.h"
#include "accounts/records/AccountsLinkState.h"
#include "accounts/records/AccountsMovePlanView.h"
#include "accounts/records/AccountsPageState.h"
#include "accounts/records/AccountsSessionsView.h"
#include "accounts/records/AccountsVerbReply.h"
#include "accounts/records/LoginPhase.h"
#include "accounts/service/AccountsAPI.h"
#include "accounts/service/AccountsAction.h"
#include "accounts/service/AccountsCommandLines.h"
#include "accounts/service/AccountsGesture.h"
#include "accounts/service/AccountsNotice.h"
#include "accounts/service/AccountsPresentation.h"
#include "accounts/service/AccountsRoute.h"
#include "design/Chime.h"
#include "foundation/AccountsClock.h"
#include "foundation/Lifetime.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace ombrix {

// Held for the resume and move views; the store never looks inside.
struct NativeResumeRequest;
class NativeMoveOperation;

// The one observable model of the accounts page, shared by the popover, the tower menu, the onboarding and the move
// views. It loads the page when a client is attached and polls it while the popover shows it, runs the user's actions
// one at a time, routes between the popover's screens and posts the notices the user reads.
//
// Main thread only. Every published field announces each assignment with its own signal. Work that waits on the
// service or on the clock checks, when it resumes, that the store still exists before it writes anything.
class AccountsStore final : public QObject {
    Q_OBJECT
public:
    using ChimePlay = std::function<void(Chime::Sound)>;
    using SendWaitAlert = std::function<void(qint64 minutes)>;
    using ShowWelcome = std::function<void()>;

    static constexpr std::chrono::milliseconds kPollInterval{15'000};
    static constexpr std::chrono::milliseconds kNoticeLife{4'500};

    // With the event loop's clock, no sounds and no key-press watch: the application hands its own in.
    explicit AccountsStore(QObject* parent = nullptr);
    // `keyPress` answers whether a key press is being handled (route changes made then do not animate).
    AccountsStore(std::shared_ptr<AccountsClock> clock, ChimePlay play, std::function<bool()> keyPress = {},
                  QObject* parent = nullptr);
    ~AccountsStore() override;

    // Published fields.
    const std::optional<AccountsPageState>& state() const { return m_state; }
    void setState(std::optional<AccountsPageState> state);
    const AccountsRoute& route() const { return m_route; }
    // Whether the last route change is to be shown with the views' animation.
    bool routeAnimated() const { return m_routeAnimated; }
    const std::optional<AccountsNotice>& notice() const { return m_notice; }
    void setNotice(std::optional<AccountsNotice> notice);
    bool busy() const { return m_busy; }
    bool loading() const { return m_loading; }
    void setLoading(bool loading);
    std::optional<double> contentHeight() const { return m_contentHeight; }
    const std::optional<AccountsSessionsView>& asleep() const { return m_asleep; }
    const std::shared_ptr<NativeResumeRequest>& resume() const { return m_resume; }
    void setResume(std::shared_ptr<NativeResumeRequest> resume);
    const std::optional<QString>& recentAccountID() const { return m_recentAccountID; }
    void setRecentAccountID(std::optional<QString> id);
    const QMap<QString, std::shared_ptr<NativeMoveOperation>>& moveOperations() const { return m_moveOperations; }
    void setMoveOperations(QMap<QString, std::shared_ptr<NativeMoveOperation>> operations);
    std::optional<qint64> waitAlert() const { return m_waitAlert; }
    // Stores the minutes without telling the engine: for the waiting frame's report and for staged screens.
    void recordWaitAlert(std::optional<qint64> minutes);
    // No engine runs: it ended (also while it waits to be started again on its own) or could not start; a start under
    // way counts as running. The one answer to "is there an engine" for every view and for the application: their
    // refresh and try-again then start it at once instead of reading a service that is not there. Set by the
    // application, as the engine comes and goes.
    bool engineStopped() const { return m_engineStopped; }
    void setEngineStopped(bool stopped);

    // Plain fields.
    bool navigationBlocked() const { return m_navigationBlocked; }
    void setNavigationBlocked(bool blocked) { m_navigationBlocked = blocked; }
    const std::optional<LoginPhase>& designLogin() const { return m_designLogin; }
    void setDesignLogin(std::optional<LoginPhase> phase) { m_designLogin = std::move(phase); }
    const std::optional<AccountsLinkState>& designLink() const { return m_designLink; }
    void setDesignLink(std::optional<AccountsLinkState> link) { m_designLink = std::move(link); }
    const std::optional<AccountsMovePlanView>& designMovePlan() const { return m_designMovePlan; }
    void setDesignMovePlan(std::optional<AccountsMovePlanView> plan) { m_designMovePlan = std::move(plan); }
    const std::optional<QString>& loginKind() const { return m_loginKind; }
    void setLoginKind(std::optional<QString> kind) { m_loginKind = std::move(kind); }
    const QString& loginAccountName() const { return m_loginAccountName; }
    void setLoginAccountName(QString name) { m_loginAccountName = std::move(name); }
    const SendWaitAlert& sendWaitAlert() const { return m_sendWaitAlert; }
    void setSendWaitAlert(SendWaitAlert hook);
    const ShowWelcome& showWelcome() const { return m_showWelcome; }
    void setShowWelcome(ShowWelcome hook);
    const std::shared_ptr<AccountsAPI>& api() const { return m_api; }
    // The clock of the store's waits, shared with work that follows the store (a move's status polls).
    const std::shared_ptr<AccountsClock>& clock() const { return m_clock; }

    // A weak view of the store's life, taken before a wait; expired once the store is being destroyed. Work that
    // outlives a wait holds this, never the store.
    using Life = Lifetime::Witness;
    Life life() const { return m_life.witness(); }

    // The language of the texts the store composes: the page's locale, else the system's.
    bool french() const;
    QString text(const QString& frenchText, const QString& englishText) const {
        return french() ? frenchText : englishText;
    }

    // Loading and notices.
    // Takes `api` as the client of every request from now on and loads the page (and polls it while visible).
    void attach(std::shared_ptr<AccountsAPI> api);
    // Lets go of the client: polling stops, and answers still in flight are dropped. Until the next `attach`
    // nothing is sent, so a service that has gone away is never sent its token again.
    void detach();
    // Reloads the page state. `cancel` is the token of the task that makes the load: once it is turned, the answer
    // is dropped.
    QCoro::Task<> load(CancelToken cancel = {});
    QCoro::Task<> loadSessions(CancelToken cancel = {});
    void setVisible(bool visible);
    void show(const QString& text, bool error);
    void seedDesign(AccountsPageState state, std::shared_ptr<AccountsAPI> api);

    // Navigation.
    void push(const AccountsRoute& route);
    void back();
    void open(const AccountsRoute& route);
    // The popover opens again on the route it shows, by whatever path (a launch, the icon): announced as the route
    // opened anew, so that its screen decides again what it shows, with the way back left as it was.
    void reopen();
    void measureContent(double height, const AccountsRoute& route);
    QCoro::Task<> chooseKind(std::optional<QString> kind);
    void showDesignRoute(const AccountsRoute& route) { changeRoute(route); }

    // Actions. Each answers whether the runner took it: false when no client is attached or another action is
    // running, and also when a session guard turned it down. What the action did is shown through the store.
    QCoro::Task<bool> perform(AccountsAction action);
    QCoro::Task<bool> mutate(std::function<AccountsTask<AccountsVerbReply>(AccountsAPI&)> request);
    // Runs a request that answers with a notice: the notice is shown, as an error when the reply says no, unchimed.
    QCoro::Task<bool> performNotice(std::function<AccountsTask<AccountsNoticeReply>(AccountsAPI&)> request);
    QCoro::Task<bool> verb(QString verb, AccountView account);
    QCoro::Task<bool> refresh();
    QCoro::Task<bool> setPrivacy(bool hidden);
    QCoro::Task<bool> setSounds(bool on);
    QCoro::Task<bool> setNotify(bool on);
    QCoro::Task<bool> setRotation(QString kind, bool on);
    QCoro::Task<bool> setPriority(std::optional<QString> cwd);
    // The user's choice: stored, then sent to the engine through the delegate's hook.
    void setWaitAlert(qint64 minutes);
    QCoro::Task<bool> move(AccountDemandSessionView session, QString kind, QString to);
    QCoro::Task<bool> control(AccountDemandSessionView session, QString kind, QString verb);

    // What the views read of the page, computed afresh on each call (AccountsStorePresentation.cpp).
    AccountsPresentation presentation() const;
    bool hidden() const;
    QString display(const QString& text) const;
    QList<AccountView> rows() const;
    QList<QString> kinds() const;
    QList<AccountView> rows(const QString& kind) const;
    QList<AccountDemandSessionView> demand(const QString& kind) const;
    std::optional<AccountView> account(const QString& id) const;
    QString name(const AccountView& account) const;
    static QString provider(const QString& kind);
    QString locale() const;
    QString project(const QString& path) const;
    std::optional<AccountsGesture> gesture(const QString& kind) const;
    QString title(const AgentAdvice& advice) const;
    std::optional<QString> benefit(const AgentAdvice& advice) const;
    QString status(const AccountView& account) const;
    // Carries the suggested move out through `move` or `control`, and waits for it.
    QCoro::Task<> act(AccountsGesture gesture, QString kind);

    // Sign-in, the terminal command and copying (AccountsStoreSignIn.cpp).
    // Answers the offer to install the terminal command: true to install. The interface supplies a modal box;
    // until it does, the offer is declined.
    using AskInstall = std::function<QCoro::Task<bool>(AccountsInstallOffer offer)>;
    void setAskInstall(AskInstall ask);
    void startLogin(const AccountView& account);
    // "Add account": a sign-in that starts from no account. The kind and account name a previous sign-in left
    // behind are cleared first, or the sign-in screen would open preset to that account again.
    void addAccount();
    QCoro::Task<> finishLogin(std::optional<QString> id);
    QCoro::Task<> copyCommand(AccountView account);
    QCoro::Task<> copyCommand(QString line);
    QCoro::Task<bool> installCLI();
    void copy(const QString& text);

signals:
    void stateChanged();
    void routeChanged();
    void noticeChanged();
    void busyChanged();
    void loadingChanged();
    void contentHeightChanged();
    void asleepChanged();
    void resumeChanged();
    void recentAccountIDChanged();
    void moveOperationsChanged();
    void waitAlertChanged();
    void engineStoppedChanged();

private:
    void setBusy(bool busy);
    void setContentHeight(std::optional<double> height);
    void setAsleep(std::optional<AccountsSessionsView> sessions);
    void setRouteDirectly(const AccountsRoute& route);
    void changeRoute(const AccountsRoute& route);
    bool refuseWhileBlocked();
    void startChooseKind(std::optional<QString> kind);
    void afterLoad();
    void chooseInitialRoute();
    QCoro::Task<> poll(CancelToken cancel);
    QCoro::Task<> clearNoticeLater(QUuid id, CancelToken cancel);
    bool soundsOn() const;
    void sound(bool ok);
    void markRecent(const QString& id);
    QCoro::Task<> clearRecentLater(CancelToken cancel);

    // Writes what a reply carries into the held page state, announcing it when the page changed.
    template <typename Reply>
    void take(const Reply& reply) {
        if (reply.applyTo(m_state))
            emit stateChanged();
    }
    // Runs one request through the runner; its reply is taken into the page state, then handed to `then`.
    template <typename Reply>
    QCoro::Task<bool> performTaking(std::function<AccountsTask<Reply>(AccountsAPI&)> request,
                                    std::function<void(const Reply&)> then = {});

    std::shared_ptr<AccountsClock> m_clock;
    ChimePlay m_play;
    std::function<bool()> m_keyPress;
    Lifetime m_life;

    std::optional<AccountsPageState> m_state;
    AccountsRoute m_route;
    bool m_routeAnimated = true;
    std::optional<AccountsNotice> m_notice;
    bool m_busy = false;
    bool m_navigationBlocked = false;
    bool m_loading = false;
    std::optional<double> m_contentHeight;
    std::optional<AccountsSessionsView> m_asleep;
    std::shared_ptr<NativeResumeRequest> m_resume;
    std::optional<QString> m_recentAccountID;
    std::optional<LoginPhase> m_designLogin;
    std::optional<AccountsLinkState> m_designLink;
    std::optional<AccountsMovePlanView> m_designMovePlan;
    std::optional<QString> m_loginKind;
    QString m_loginAccountName;
    QMap<QString, std::shared_ptr<NativeMoveOperation>> m_moveOperations;
    std::optional<qint64> m_waitAlert;
    bool m_engineStopped = false;
    SendWaitAlert m_sendWaitAlert = [](qint64) {};
    ShowWelcome m_showWelcome = [] {};
    std::shared_ptr<AccountsAPI> m_api;
    QList<AccountsRoute> m_stack;
    std::optional<CancelToken> m_polling;
    std::optional<CancelToken> m_noticeTask;
    std::optional<CancelToken> m_recentTask;
    AskInstall m_askInstall = [](AccountsInstallOffer) -> QCoro::Task<bool> { co_return false; };
    qint64 m_generation = 0;
    bool m_didChooseInitialRoute = false;
    bool m_visible = false;

    friend class AccountsStoreProbe; // tests read the internal counters
};

template <typename Reply>
QCoro::Task<bool> AccountsStore::performTaking(std::function<AccountsTask<Reply>(AccountsAPI&)> request,
                                               std::function<void(const Reply&)> then) {
    const Life alive = life();
    AccountsAction action = [alive, this, request = std::move(request), then = std::move(then)](
                                std::shared_ptr<AccountsAPI> api) -> QCoro::Task<AccountsActionOutcome> {
        auto reply = co_await request(*api);
        if (!reply)
            co_return AccountsActionOutcome::failureOf(reply);
        if (alive.expired())
            co_return AccountsActionOutcome();
        take(reply.value());
        if (then)
            then(reply.value());
        co_return AccountsActionOutcome();
    };
    return perform(std::move(action));
}

} // namespace ombrix
