#pragma once

#include "accounts/records/AccountsReadyView.h"
#include "accounts/service/AccountsStore.h" // its cancel tokens and lifetimes

#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>

namespace ombrix {

class AccountsStore;

// The state of the readiness checklist and what its buttons do: the service's last answer, the gap whose
// installation is awaited, and the error of the last failed load. The screen only draws it. Main thread only.
//
// Loads come from three places: a loop over the screen's life (at once, then every minute), the application
// becoming active (on Linux, the popover showing, which gives it the focus), and a faster loop while an installation
// is awaited. They may overlap; the last answer to arrive wins. An activation while a load is on its way asks
// nothing more: the popover's showing and the focus it takes are one activation. Nothing is written once the flow is
// gone.
//
// A load with no engine to ask (no client attached) marks the flow offline, which the screen shows as its error
// rather than waiting; the first page the engine sends once it is back loads the list again.
class NativeReadyFlow final : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kReloadInterval{60'000};
    static constexpr std::chrono::milliseconds kWaitingInterval{2'500};
    static constexpr std::chrono::milliseconds kWaitingDeadline{600'000};

    // What a need word asks of the user.
    enum class Need { daemon, git, cli, account, link, unknown };
    static Need needOf(const QString& word);

    explicit NativeReadyFlow(AccountsStore& store, QObject* parent = nullptr);
    ~NativeReadyFlow() override;

    const std::optional<AccountsReadyView>& view() const { return m_view; }
    const std::optional<QString>& waiting() const { return m_waiting; }
    // An installation awaited: a screen built afresh would stop following it.
    bool holdsWork() const { return m_waiting.has_value(); }
    const std::optional<QString>& error() const { return m_error; }
    // The line shown while no engine can answer; none while one can.
    std::optional<QString> offline() const;
    bool enabled() const;

    // Words of one row.
    static QString symbol(const AccountsReadyNeed& need);
    QString line(const AccountsReadyNeed& need) const;
    // The button's title; empty for a word that has no button.
    QString actionTitle(const AccountsReadyNeed& need) const;
    // The green label of a list with nothing missing.
    QString readyText() const;
    static bool hasButton(const AccountsReadyNeed& need) { return needOf(need.need) != Need::unknown; }

    // Starts the lifetime loop and listens for activation; stopped by `stop` and with the flow.
    void begin();
    void stop();
    // The application became active: the list is asked again, unless a load is on its way.
    void activated();

    // One readiness request; its answer is dropped when `cancel` is turned meanwhile.
    QCoro::Task<> load(CancelToken cancel = {});
    void configure(const AccountsReadyNeed& need);

signals:
    void changed();

private:
    QCoro::Task<> lifetimeLoop(CancelToken cancel);
    QCoro::Task<> waitingLoop(QString target, CancelToken cancel);
    QCoro::Task<> install(QString word);
    void setWaiting(std::optional<QString> waiting);

    QPointer<AccountsStore> m_store;
    Lifetime m_life;
    std::optional<AccountsReadyView> m_view;
    std::optional<QString> m_waiting;
    std::optional<QString> m_error;
    std::optional<CancelToken> m_lifetime;
    std::optional<CancelToken> m_waitingTask;
    QMetaObject::Connection m_activation;
    bool m_offline = false;
    int m_asking = 0; // loads on their way
};

} // namespace ombrix
