#pragma once

#include "accounts/records/AccountsComputersView.h"
#include "accounts/records/AccountsLinkState.h"
#include "accounts/service/AccountsStore.h" // its cancel tokens and lifetimes

#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

class QLocale;

namespace ombrix {

class AccountsAPI;
class AccountsStore;

// Which entry screen shows while no link is shown.
enum class ComputerLinkEntry { list, choose, join };

// The question the computers screen asks before it changes this computer's configuration.
struct ComputerConfirmation {
    enum class Kind { forget, daemon };
    Kind kind = Kind::daemon;
    QString name;      // the computer to forget
    QString machineId; // and which one of that name it is

    static ComputerConfirmation forget(QString name, QString machineId) {
        return {Kind::forget, std::move(name), std::move(machineId)};
    }
    static ComputerConfirmation daemon() { return {Kind::daemon, {}, {}}; }

    // How `view` lists the computer to forget, tested in this order: the service forgets by name, so only a name
    // that is the computer's alone forgets it.
    enum class Standing {
        shared,   // listed under its name, which another computer has too: one of them must be renamed first
        alone,    // listed under its name, alone with it
        replaced, // the name is another computer's now, or other computers'
        renamed,  // the computer is listed under another name
        gone,     // neither it nor its name is listed
    };
    Standing standing(const AccountsComputersView& view) const;
    bool names(const AccountsComputersView& view) const { return standing(view) == Standing::alone; }
};

// The state of the computers screen and everything its controls do: the linked computers, the entry screens, a link
// being made with another computer, its polling and its stop. The screen only draws it. Main thread only.
//
// While a link is pending the flow blocks the store's navigation; it is the only writer of that flag. Closing the
// popover is not leaving: a pending link goes on being polled. Only a route other than `computers` makes the flow
// inactive and stops its polling; start replies and poll results that arrive afterwards are dropped.
//
// The lock never outlives the service that holds the ticket: when the store's client is let go or replaced, or when
// polls have failed `kFailedPollLimit` times in a row (at least that many seconds, one poll a second), the link is
// ended here: polling stops, navigation is freed and the last error stays on the screen.
class NativeComputersFlow final : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kPollInterval{1'000};
    static constexpr int kFailedPollLimit = 30;

    // How a link state is drawn, tested in this order.
    enum class LinkClass { offering, linking, done, ended, unavailable };
    static LinkClass linkClass(const AccountsLinkState& link);

    NativeComputersFlow(AccountsStore& store, std::optional<AccountsLinkState> link, QObject* parent = nullptr);
    ~NativeComputersFlow() override;

    const std::optional<AccountsComputersView>& view() const { return m_view; }
    const std::optional<AccountsLinkState>& link() const { return m_link; }
    const std::optional<QString>& ticket() const { return m_ticket; }
    const QString& pasted() const { return m_pasted; }
    const std::optional<QString>& error() const { return m_error; }
    bool working() const { return m_working; }
    bool active() const { return m_active; }
    ComputerLinkEntry entry() const { return m_entry; }
    const std::optional<ComputerConfirmation>& confirmation() const { return m_confirmation; }
    bool polling() const { return m_poll.has_value() && !m_poll->isCancelled(); }
    // What a screen built afresh would lose: a link being started or made, a step of the entry screens or a link
    // typed, a question asked.
    bool holdsWork() const {
        return m_working || polling() || m_entry != ComputerLinkEntry::list || !m_pasted.isEmpty() || m_confirmation;
    }

    // Why a confirmed forget sent nothing, as its notice says.
    QString unforgotten(ComputerConfirmation::Standing standing) const;

    // Readings of the screen.
    bool serviceUp() const { return m_view && m_view->daemon.up; }
    bool serviceOutdated() const { return m_view && m_view->daemon.outdated.value_or(false); }
    bool enabled() const;
    // The pasted text without the white space and line breaks around it.
    static QString trimmedLink(const QString& pasted);
    bool canCreate() const { return serviceUp(); }
    bool canJoin() const { return serviceUp() && !trimmedLink(m_pasted).isEmpty(); }
    // Every text of the screen, in the page's language.
    QString text(const QString& french, const QString& english) const;
    QString statusWord(const AccountsComputerView& computer) const;
    // "Expires at " and the moment as a short time of day in `locale`; nothing for a moment that is no date.
    std::optional<QString> expiry(double expiresAtMs, const QLocale& locale) const;

    // Each showing of the screen.
    void shown();
    // The screen is about to show: the load of its showing starts now, and the showing takes it over. Dropped, that
    // load is cancelled and its answer, come or not, is never shown.
    void prefetch();
    void dropPrefetch();
    // The route left `computers`: the link ends here. Called by the flow itself; idempotent.
    void leave();

    QCoro::Task<> load();
    void startLink(std::optional<QString> link);
    QCoro::Task<> cancelLink();
    void finishLink();
    void tryAgain();

    // The entry screens' buttons.
    void linkAComputer();
    void createLink() { startLink(std::nullopt); }
    void alreadyHaveLink();
    void backToComputers();
    void back();
    void setPasted(const QString& pasted);
    void joinLink();
    void stopWaiting() { cancelLink(); }
    // Copies the raw link, never its masked form.
    void copyLink();

    // Confirmations: asked, then answered once.
    void ask(ComputerConfirmation confirmation);
    void answer(bool confirmed);

signals:
    void changed();

private:
    // True once its answer, a list, is the one shown.
    QCoro::Task<bool> loadUntil(CancelToken cancel);
    QCoro::Task<> startTask(std::shared_ptr<AccountsAPI> api, std::optional<QString> link);
    QCoro::Task<> pollTask(std::shared_ptr<AccountsAPI> api, QString ticket, CancelToken cancel);
    QCoro::Task<> confirmTask(ComputerConfirmation confirmation);
    void stopPolling();
    void followRoute();
    void setBlocked(bool blocked);
    // Ends a pending link whose service is gone: the error line stays.
    void abandon();

    QPointer<AccountsStore> m_store;
    Lifetime m_life;
    std::optional<AccountsComputersView> m_view;
    std::optional<AccountsLinkState> m_link;
    std::optional<QString> m_ticket;
    QString m_pasted;
    std::optional<QString> m_error;
    bool m_working = false;
    bool m_active = true;
    std::optional<CancelToken> m_prefetch; // the load of the coming showing, asked already
    std::optional<CancelToken> m_poll;
    CancelToken m_gone = CancelToken::create(); // turned with the flow: its loads need answering no more
    std::optional<ComputerConfirmation> m_confirmation;
    ComputerLinkEntry m_entry = ComputerLinkEntry::list;
    bool m_blocking = false; // whether the store's lock is this flow's
};

} // namespace ombrix
