/*
 * Read-only accessors that build an AccountsPresentation from the current state on each call and
 * forward to it, so every answer reflects the latest state with no cached copy. The texts that
 * depend on time, benefit and status, also receive the current wall-clock time. act turns a
 * gesture chosen by the user into either a move or a session control.
 */
#include "accounts/service/AccountsStore.h"

#include <QDateTime>

namespace ombrix {

namespace {

// Milliseconds since the epoch as a double, the form the presentation's time-based texts take.
double nowMs() { return double(QDateTime::currentMSecsSinceEpoch()); }

} // namespace

AccountsPresentation AccountsStore::presentation() const { return AccountsPresentation(m_state); }

bool AccountsStore::hidden() const { return presentation().hidden(); }

QString AccountsStore::display(const QString& text) const { return presentation().display(text); }

QList<AccountView> AccountsStore::rows() const { return presentation().rows(); }

QList<QString> AccountsStore::kinds() const { return presentation().kinds(); }

QList<AccountView> AccountsStore::rows(const QString& kind) const { return presentation().rows(kind); }

QList<AccountDemandSessionView> AccountsStore::demand(const QString& kind) const { return presentation().demand(kind); }

std::optional<AccountView> AccountsStore::account(const QString& id) const { return presentation().account(id); }

QString AccountsStore::name(const AccountView& account) const { return presentation().name(account); }

// Static: the provider depends only on the kind, not on any loaded state.
QString AccountsStore::provider(const QString& kind) { return AccountsPresentation::provider(kind); }

QString AccountsStore::locale() const { return presentation().locale(); }

QString AccountsStore::project(const QString& path) const { return presentation().project(path); }

std::optional<AccountsGesture> AccountsStore::gesture(const QString& kind) const {
    return presentation().gesture(kind);
}

QString AccountsStore::title(const AgentAdvice& advice) const { return presentation().title(advice); }

std::optional<QString> AccountsStore::benefit(const AgentAdvice& advice) const {
    return presentation().benefit(advice, nowMs());
}

QString AccountsStore::status(const AccountView& account) const { return presentation().status(account, nowMs()); }

QCoro::Task<> AccountsStore::act(AccountsGesture gesture, QString kind) {
    // The move and the control find the session again and check it before anything is sent. Each is started as a
    // named task: g++ 12 destroys the temporaries of a co_await expression twice.
    const auto to = gesture.moveTo();
    auto action = to ? move(std::move(gesture.session), std::move(kind), *to)
                     : control(std::move(gesture.session), std::move(kind), QStringLiteral("interrupt"));
    co_await std::move(action);
}

} // namespace ombrix
