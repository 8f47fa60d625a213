#pragma once

#include "accounts/records/AccountKindView.h"
#include "accounts/records/AccountsPageState.h"
#include "accounts/records/LoginPhase.h"
#include "accounts/service/AccountsStore.h" // its cancel tokens and lifetimes

#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

namespace ombrix {

class AccountsAPI;
class AccountsStore;

// The state of the sign-in screen and everything its controls do: the kind chosen, the sign-in the service runs,
// its polling, its cancelling and the other ways in (a terminal, a copied command). The screen only draws it.
// Main thread only.
//
// Closing the popover changes nothing: a browser sign-in takes the focus away as a matter of course. Only a route
// other than `add` ends the sign-in: polling stops and the ticket is cancelled with the service. Work that outlives
// the screen (a start reply still on its way, the ticket's cancel) writes nothing into it.
class NativeLoginFlow final : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kPollInterval{1'500};
    static constexpr char16_t kDefaultTerminal[] = u"terminal";
    static constexpr char16_t kBrowser[] = u"browser";
    static constexpr char16_t kDevice[] = u"device";

    // The one method button under the heading while no sign-in runs.
    enum class Primary { signIn, copyCommand, openTerminal };

    NativeLoginFlow(AccountsStore& store, std::optional<LoginPhase> phase, QObject* parent = nullptr);
    ~NativeLoginFlow() override;

    const std::optional<QString>& selected() const { return m_selected; }
    const std::optional<LoginPhase>& phase() const { return m_phase; }
    const std::optional<QString>& ticket() const { return m_ticket; }
    bool working() const { return m_working; }
    bool active() const { return m_active; }
    const std::optional<QString>& error() const { return m_error; }
    const QString& terminal() const { return m_terminal; }
    bool methodsExpanded() const { return m_methodsExpanded; }
    const QString& lastHow() const { return m_lastHow; }
    bool polling() const { return m_poll.has_value() && !m_poll->isCancelled(); }
    // What a screen built afresh would lose: a sign-in being started or followed, a kind or a terminal the user chose.
    bool holdsWork() const {
        return m_working || (m_phase && m_phase->isPending()) || m_kindChosen || m_terminalChosen;
    }

    // Readings of the screen.
    // The chosen kind's entry in the page, when there is one: then the heading shows instead of the kind list.
    std::optional<AccountKindView> descriptor() const;
    // The line that signs an account of `kind` in from a terminal: the engine's command word as it gives it, then
    // " login ", the kind and, when there is one, the account's name, both quoted for the shell.
    static QString commandLine(const std::optional<AccountsPageState>& state, const QString& kind, const QString& name);
    static Primary primary(const AccountKindView& kind, const std::optional<AccountsPageState>& state);
    // The heading's line under the kind: the account being signed in, named as the page names it, else as given;
    // none when no account is named.
    std::optional<QString> accountLine() const;
    bool showsOtherMethods() const;
    bool offersCode() const;
    bool offersTerminal() const;
    bool offersTerminalPicker() const;
    bool offersChooseAnother() const;
    // Every control is disabled while a start request runs or the store is busy.
    bool enabled() const;
    // "Expires at " and the moment as a short time of day in `locale`; nothing for a moment that is no date.
    std::optional<QString> expiry(double expiresAtMs, const QLocale& locale) const;

    // Each showing of the screen.
    void shown();
    // The route left `add`: the sign-in ends. Called by the flow itself; idempotent.
    void leave();

    void choose(const QString& kind);
    void setTerminal(const QString& id);
    void setMethodsExpanded(bool expanded);

    void start(const QString& kind, const QString& how);
    // Abandons the sign-in in progress; false when there is no client or a request failed.
    QCoro::Task<bool> cancel();

    // The controls' actions; the kind is the one chosen.
    void signIn();
    void openTerminal();
    void copyCommand();
    void signInWithCode();
    void chooseAnother();
    void cancelSignIn();
    void openPage();
    void copyCode();
    void copyLink();
    void done();
    void tryAgain();

signals:
    void changed();

private:
    struct StartRequest;

    QCoro::Task<> startTask(std::shared_ptr<AccountsAPI> api, QString kind, QString how);
    QCoro::Task<> pollTask(std::shared_ptr<AccountsAPI> api, QString ticket, CancelToken cancel);
    QCoro::Task<> openTerminalTask(QString kind);
    QCoro::Task<> copyCommandTask(QString kind);
    QCoro::Task<> signInWithCodeTask(QString kind);
    QCoro::Task<> chooseAnotherTask();
    QCoro::Task<> tryAgainTask(QString kind, QString how);
    void stopPolling();
    void followRoute();
    // Ends the sign-in; false when it had already ended.
    bool end();

    QPointer<AccountsStore> m_store;
    Lifetime m_life;
    std::optional<QString> m_selected;
    std::optional<LoginPhase> m_phase;
    std::optional<QString> m_ticket;
    bool m_working = false;
    bool m_active = true;
    std::optional<QString> m_error;
    std::optional<CancelToken> m_poll;
    std::shared_ptr<StartRequest> m_startRequest;
    QString m_terminal = QString::fromUtf16(kDefaultTerminal);
    bool m_methodsExpanded = false;
    // The kind and the terminal are the user's choice, not what the screen starts from.
    bool m_kindChosen = false;
    bool m_terminalChosen = false;
    QString m_lastHow = QString::fromUtf16(kBrowser);
};

} // namespace ombrix
