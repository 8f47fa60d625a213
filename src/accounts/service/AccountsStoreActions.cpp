/*
 * Runs the user's account actions against the accounts API, one at a time, and reports how they
 * went. perform is the shared gate. It refuses when no API is set or another action is running.
 * Otherwise it marks the store busy and bumps the generation, awaits the action, and shows any
 * failure with a refusal sound. mutate and performNotice wrap a single API request as such an
 * action, and move and control look the session up again in the current state before anything is
 * sent. A Life token taken before each await is checked after it, so an expired store is left
 * untouched.
 */
#include "accounts/service/AccountsStore.h"

namespace ombrix {
namespace {

// An already finished task yielding false, so that move and control can refuse synchronously while
// keeping their Task<bool> return type.
QCoro::Task<bool> turnedDown() { co_return false; }

} // namespace

// Sounds play while no state has loaded yet, or when the loaded state has them on.
bool AccountsStore::soundsOn() const { return !m_state || m_state->soundsOn(); }

void AccountsStore::sound(bool ok) {
    if (soundsOn())
        m_play(ok ? Chime::Sound::done : Chime::Sound::refused);
}

// Yields false only when the action never started (no API, or busy); once started it yields true,
// whether it succeeded, failed or the store expired meanwhile.
QCoro::Task<bool> AccountsStore::perform(AccountsAction action) {
    const auto api = m_api;
    if (!api || m_busy)
        co_return false;
    setBusy(true);
    ++m_generation; // a page load that started before the action must not overwrite what its reply writes
    // The bump supersedes any page load in flight, so its loading flag is cleared here.
    setLoading(false);
    const Life alive = life();
    const AccountsActionOutcome outcome = co_await action(api);
    // After expiry nothing is touched, busy included, and the action still counts as run.
    if (alive.expired())
        co_return true;
    if (outcome.failed()) {
        show(outcome.localizedDescription(), true);
        sound(false);
    }
    // Busy is cleared only after the failure is shown and sounded.
    setBusy(false);
    co_return true;
}

QCoro::Task<bool> AccountsStore::mutate(std::function<AccountsTask<AccountsVerbReply>(AccountsAPI&)> request) {
    // A reply that says no is no failure of the runner: its own text is shown and its view taken.
    return performTaking<AccountsVerbReply>(std::move(request), [this](const AccountsVerbReply& reply) {
        // The notice is styled as an error exactly when ok is false, and the sound follows the
        // same flag.
        show(reply.notice, !reply.ok);
        sound(reply.ok);
    });
}

QCoro::Task<bool> AccountsStore::performNotice(std::function<AccountsTask<AccountsNoticeReply>(AccountsAPI&)> request) {
    const Life alive = life();
    AccountsAction action = [alive, this, request = std::move(request)](
                                std::shared_ptr<AccountsAPI> api) -> QCoro::Task<AccountsActionOutcome> {
        const auto reply = co_await request(*api);
        // A failed request becomes the outcome, so perform shows it and plays the refusal sound; a
        // reply with ok false is only shown as an error notice and counts as success.
        if (!reply)
            co_return AccountsActionOutcome::failureOf(reply);
        // The check is needed here because the notice is shown before perform runs its own expiry
        // check.
        if (!alive.expired())
            show(reply.value().notice, !reply.value().ok);
        co_return AccountsActionOutcome();
    };
    return perform(std::move(action));
}

QCoro::Task<bool> AccountsStore::verb(QString verb, AccountView account) {
    // Only the account id is captured, by value together with the verb, so the request no longer
    // depends on the caller's arguments.
    return mutate([verb, id = account.id](AccountsAPI& api) { return api.verb(verb, id); });
}

QCoro::Task<bool> AccountsStore::refresh() {
    return performTaking<AccountsRefreshReply>(
        [](AccountsAPI& api) { return api.refresh(); },
        [this](const AccountsRefreshReply&) {
            show(text(QStringLiteral("Comptes actualisés"), QStringLiteral("Accounts updated")), false);
            sound(true);
        });
}

QCoro::Task<bool> AccountsStore::setPrivacy(bool hidden) {
    return performTaking<AccountsPrivacyReply>([hidden](AccountsAPI& api) { return api.setEmailsHidden(hidden); });
}

QCoro::Task<bool> AccountsStore::setSounds(bool on) {
    return performTaking<AccountsSoundsReply>([on](AccountsAPI& api) { return api.sounds(on); });
}

QCoro::Task<bool> AccountsStore::setNotify(bool on) {
    return performTaking<AccountsNotifyReply>([on](AccountsAPI& api) { return api.notifyOnce(on); });
}

QCoro::Task<bool> AccountsStore::setRotation(QString kind, bool on) {
    return performTaking<AccountsRotationReply>([kind, on](AccountsAPI& api) { return api.rotation(kind, on); });
}

QCoro::Task<bool> AccountsStore::setPriority(std::optional<QString> cwd) {
    const Life alive = life();
    std::function<AccountsTask<AccountsPriorityProjectReply>(AccountsAPI&)> request = [cwd](AccountsAPI& api) {
        return api.priorityProject(cwd);
    };
    // The request is a named std::function built before the await, which keeps argument
    // temporaries out of the awaited expression.
    const bool ran = co_await performTaking<AccountsPriorityProjectReply>(std::move(request));
    if (alive.expired())
        co_return ran;
    // The priority changes the advice the engine gives, so the page is read again, even when the runner turned the
    // change down.
    if (m_visible)
        co_await load();
    co_return ran;
}

void AccountsStore::setWaitAlert(qint64 minutes) {
    // The choice is recorded locally first and then sent, without waiting for any reply.
    recordWaitAlert(minutes);
    m_sendWaitAlert(minutes);
}

QCoro::Task<bool> AccountsStore::move(AccountDemandSessionView session, QString kind, QString to) {
    // A session shown without a control cannot be moved.
    if (!m_state || !session.control)
        return turnedDown();
    const QList<AccountDemandSessionView> demand = m_state->view.demandFor(kind);
    const AccountDemandSessionView* listed = AccountDemandSessionView::find(demand, session.key);
    // The session must still be listed with the very control the user acted on, and still offer that account.
    if (!listed || !listed->canMove(*session.control, to))
        return turnedDown();
    // The input is filled from the listed session's control rather than the one passed in, so what
    // is sent matches the current state.
    AccountsSwitchSessionInput input;
    input.kind = kind;
    input.holder = listed->control->holder;
    input.rowId = listed->control->rowId;
    input.name = listed->control->name;
    input.to = to;
    return mutate([input](AccountsAPI& api) { return api.switchSession(input); });
}

QCoro::Task<bool> AccountsStore::control(AccountDemandSessionView session, QString kind, QString verb) {
    // Same checks as move, with canControl judging the verb instead of a target account.
    if (!m_state || !session.control)
        return turnedDown();
    const QList<AccountDemandSessionView> demand = m_state->view.demandFor(kind);
    const AccountDemandSessionView* listed = AccountDemandSessionView::find(demand, session.key);
    if (!listed || !listed->canControl(*session.control, verb))
        return turnedDown();
    AccountsControlSessionInput input;
    input.kind = kind;
    input.holder = listed->control->holder;
    input.rowId = listed->control->rowId;
    input.name = listed->control->name;
    input.verb = verb;
    return mutate([input](AccountsAPI& api) { return api.controlSession(input); });
}

} // namespace ombrix
