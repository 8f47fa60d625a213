/*
 * Drives the sign-in screen through the accounts service. A start request is made once, and its
 * single reply is shared by the start task and by `cancel()`. A pending sign-in is then polled on
 * the store's clock until its phase is done, and finishing reloads the accounts and their
 * sessions. Each coroutine takes a `Lifetime` witness before its first await and writes nothing
 * into the flow once that witness has expired. Every other way in (terminal, copied command,
 * device code, another kind, retry) first awaits `cancel()`, so the old ticket goes before the new
 * path starts.
 */
#include "accounts/secondary/NativeLoginFlow.h"

#include "accounts/secondary/FlowStarted.h"
#include "accounts/secondary/SecondaryPageWatch.h"

#include "accounts/records/AccountsRequestInputs.h"
#include "accounts/service/AccountsCommandLines.h"
#include "accounts/service/AccountsStore.h"
#include "accounts/service/ShellWords.h"
#include "design/NativeFormat.h"
#include "foundation/NumberConversion.h"

#include <QLocale>

#include <algorithm>

#include <qcoro/qcorosignal.h>

namespace ombrix {

// The start request is awaited by the start task and by `cancel()` alike: one request, one reply for both.
struct NativeLoginFlow::StartRequest {
    // Empty until `runStart` stores the reply; a waiter that comes after it is set reads it at
    // once instead of waiting for a signal that has already fired.
    std::optional<AccountsResult<AccountsLoginReply>> result;
    CancelSignal finished; // announces that `result` is set
};

namespace {

// Calls whose arguments are built here are made outside the awaited expressions: g++ 12 destroys the temporaries
// of a co_await expression twice.

template <typename Request>
QCoro::Task<> runStart(std::shared_ptr<AccountsAPI> api, AccountsLoginInput input, std::shared_ptr<Request> request) {
    // The request holds only the shared `api` and `request`, never the flow, so its reply lands in
    // `request` even when the flow is destroyed meanwhile.
    auto call = api->startLogin(std::move(input));
    request->result.emplace(co_await std::move(call));
    // Emitted only after `result` is set, which wakes every `awaitStart` suspended on this
    // request.
    emit request->finished.cancelled();
}

template <typename Request>
QCoro::Task<AccountsResult<AccountsLoginReply>> awaitStart(std::shared_ptr<Request> request) {
    // Checked first because waiting for the signal after it has fired would never resume.
    if (!request->result)
        co_await qCoro(&request->finished, &CancelSignal::cancelled);
    co_return *request->result;
}

// A sign-in left behind: its ticket is cancelled with the service (a failure changes nothing the user could act
// on), then the page is loaded again.
QCoro::Task<> dropTicket(std::shared_ptr<AccountsAPI> api, QString ticket, QPointer<AccountsStore> store) {
    // Holds the api by shared pointer and the store by `QPointer`, so the task can finish after
    // the flow is gone; the reload is skipped when the store was destroyed during the cancel.
    auto cancelling = api->cancelLogin(std::move(ticket));
    co_await std::move(cancelling);
    if (!store)
        co_return;
    auto loading = store->load();
    co_await std::move(loading);
}

// A finished sign-in changes the accounts and their sessions: both are read again, the sessions only while the
// screen that signed in is still there.
QCoro::Task<> reloadSignedIn(QPointer<AccountsStore> store, Lifetime::Witness alive) {
    if (!store)
        co_return;
    auto loading = store->load();
    co_await std::move(loading);
    // The store is checked again after the await because it may be destroyed while loading; an
    // expired `alive` means the screen is gone, so the sessions are not read.
    if (!store || alive.expired())
        co_return;
    auto sessions = store->loadSessions();
    co_await std::move(sessions);
}

} // namespace

NativeLoginFlow::NativeLoginFlow(AccountsStore& store, std::optional<LoginPhase> phase, QObject* parent)
    : QObject(parent), m_store(&store), m_phase(std::move(phase)) {
    // Connected here so that the flow notices any route other than `add` without the screen
    // telling it.
    connect(&store, &AccountsStore::routeChanged, this, &NativeLoginFlow::followRoute);
    // Being busy changes `enabled()`, so the screen is told to redraw.
    connect(&store, &AccountsStore::busyChanged, this, &NativeLoginFlow::changed);
    // The heading names the account being signed in as the accounts' reading names it.
    connect(new SecondaryPageWatch(
                store,
                [this] {
                    // Gives the watch the heading line as a list, empty when no account is named.
                    const auto line = accountLine();
                    return line ? QStringList{*line} : QStringList();
                },
                this),
            &SecondaryPageWatch::changed, this, &NativeLoginFlow::changed);
}

NativeLoginFlow::~NativeLoginFlow() {
    // The switch deletes the screen once the route has changed; a flow deleted with the route still `add` (the
    // window itself going) ends its sign-in too, since nothing could show it again. Nothing is announced: the
    // screen that listens is being taken down.
    end();
}

std::optional<AccountKindView> NativeLoginFlow::descriptor() const {
    // No chosen kind, no store or no page state gives no entry, and so does a kind that the page
    // does not list.
    if (!m_selected || !m_store || !m_store->state())
        return std::nullopt;
    if (const AccountKindView* kind = m_store->state()->kindView(*m_selected))
        return *kind;
    return std::nullopt;
}

QString NativeLoginFlow::commandLine(const std::optional<AccountsPageState>& state, const QString& kind,
                                     const QString& name) {
    QString line = AccountsCommandLines::commandWord(state) + QStringLiteral(" login ") + nativeShellWord(kind);
    if (!name.isEmpty())
        line += u' ' + nativeShellWord(name);
    return line;
}

NativeLoginFlow::Primary NativeLoginFlow::primary(const AccountKindView& kind,
                                                  const std::optional<AccountsPageState>& state) {
    // A url or device-code login is always signed in from the screen, and a command login only
    // when the page state has `launch`. Example: login {"command"} without launch gives
    // `openTerminal` when terminals are offered and `copyCommand` when they are not.
    const bool launch = state && state->launch;
    if (kind.login.contains(QStringLiteral("url")) || kind.login.contains(QStringLiteral("device-code")) ||
        (kind.login.contains(QStringLiteral("command")) && launch))
        return Primary::signIn;
    if (!state || !state->offersTerminals())
        return Primary::copyCommand;
    return Primary::openTerminal;
}

std::optional<QString> NativeLoginFlow::accountLine() const {
    if (!m_store || m_store->loginAccountName().isEmpty())
        return std::nullopt;
    const QString& name = m_store->loginAccountName();
    const auto account = m_store->account(name);
    // A known account is named by the store's name for it; an unknown one falls back to
    // `display(name)`.
    return account ? m_store->name(*account) : m_store->display(name);
}

// Other methods show while there is no phase or the phase is not Done.
bool NativeLoginFlow::showsOtherMethods() const { return !m_phase || m_phase->phaseWord() != LoginPhase::Phase::Done; }

bool NativeLoginFlow::offersCode() const {
    const auto kind = descriptor();
    return kind && kind->login.contains(QStringLiteral("device-code"));
}

bool NativeLoginFlow::offersTerminal() const {
    return m_store && m_store->state() && m_store->state()->offersTerminals();
}

bool NativeLoginFlow::offersTerminalPicker() const {
    // `offersTerminal()` has already checked the store and the state before they are dereferenced;
    // a picker needs at least two terminals.
    return offersTerminal() && m_store->state()->terminals->size() >= 2;
}

bool NativeLoginFlow::offersChooseAnother() const { return m_store && !m_store->loginKind(); }

bool NativeLoginFlow::enabled() const { return !m_working && !(m_store && m_store->busy()); }

std::optional<QString> NativeLoginFlow::expiry(double expiresAtMs, const QLocale& locale) const {
    const std::optional<QDateTime> moment = plausibleDateTime(expiresAtMs);
    if (!moment)
        return std::nullopt;
    // With no store the English words are used.
    return (m_store ? m_store->text(QStringLiteral("Expire à "), QStringLiteral("Expires at "))
                    : QStringLiteral("Expires at ")) +
           NativeFormat::clock(*moment, locale.name());
}

void NativeLoginFlow::shown() {
    // Each showing makes the flow active again, so later replies and errors are written into it
    // once more.
    m_active = true;
    // The store's kind is taken only while nothing is selected, so a kind the user picked survives
    // a new showing.
    if (!m_selected && m_store)
        m_selected = m_store->loginKind();
    const auto& state = m_store ? m_store->state() : std::optional<AccountsPageState>();
    // The terminal the user picked stays while the engine still offers it.
    const bool offered = state && state->offersTerminals();
    // A terminal id the user picked stays only while the engine still lists it. Otherwise the
    // choice is dropped, and the first listed terminal is used, or `kDefaultTerminal` when none is
    // offered.
    m_terminalChosen = m_terminalChosen && offered &&
                       std::any_of(state->terminals->begin(), state->terminals->end(),
                                   [this](const AccountsTerminalView& terminal) { return terminal.id == m_terminal; });
    if (!m_terminalChosen)
        m_terminal = offered ? state->terminals->first().id : QString::fromUtf16(kDefaultTerminal);
    emit changed();
}

void NativeLoginFlow::followRoute() {
    if (m_store && !(m_store->route() == AccountsRoute::add()))
        leave();
}

void NativeLoginFlow::leave() {
    // `changed` is emitted only when something actually ended, so repeated calls stay silent.
    if (end())
        emit changed();
}

bool NativeLoginFlow::end() {
    if (!m_active)
        return false;
    m_active = false;
    stopPolling();
    const auto api = m_store ? m_store->api() : nullptr;
    // `dropTicket` runs on its own and needs only the api and the store, so it can finish after
    // the destructor has run.
    if (m_ticket && api)
        dropTicket(api, *m_ticket, m_store);
    return true;
}

void NativeLoginFlow::stopPolling() {
    // Reset after cancelling so that `polling()` reads false and a fresh token can be made.
    if (m_poll)
        m_poll->cancel();
    m_poll.reset();
}

void NativeLoginFlow::choose(const QString& kind) {
    m_selected = kind;
    m_kindChosen = true;
    m_methodsExpanded = false;
    m_error.reset();
    emit changed();
}

void NativeLoginFlow::setTerminal(const QString& id) {
    m_terminal = id;
    m_terminalChosen = true;
    emit changed();
}

void NativeLoginFlow::setMethodsExpanded(bool expanded) {
    m_methodsExpanded = expanded;
    emit changed();
}

void NativeLoginFlow::start(const QString& kind, const QString& how) {
    const auto api = m_store ? m_store->api() : nullptr;
    // A second start while one runs is ignored; with no client nothing happens and no error is
    // shown.
    if (!api || m_working)
        return;
    m_lastHow = how;
    m_working = true;
    m_error.reset();
    m_methodsExpanded = false;
    // Announced before the request so that the controls turn disabled at once, because `enabled()`
    // reads `m_working`.
    emit changed();
    startTask(api, kind, how);
}

QCoro::Task<> NativeLoginFlow::startTask(std::shared_ptr<AccountsAPI> api, QString kind, QString how) {
    const Lifetime::Witness alive = m_life.witness();
    const QPointer<AccountsStore> store = m_store;
    auto request = std::make_shared<StartRequest>();
    // Published so that `cancel()` awaits this same reply instead of sending a request of its own.
    m_startRequest = request;
    // The account is read as the request is made: the screen that pushed the route has set it by now.
    AccountsLoginInput input{kind, store ? store->loginAccountName() : QString(), how};
    runStart(api, std::move(input), request);
    auto waiting = awaitStart(request);
    const AccountsResult<AccountsLoginReply> result = co_await std::move(waiting);
    const bool here = !alive.expired();
    // Cleared only when no newer start has replaced it, so `cancel()` still finds the latest
    // request.
    if (here && m_startRequest == request)
        m_startRequest.reset();
    const auto start = flowStarted(result);
    if (const auto* failure = std::get_if<QString>(&start)) {
        if (!here)
            co_return;
        // The error is shown only while the flow is active; `m_working` is cleared either way so
        // that the controls come back.
        if (m_active)
            m_error = *failure;
        m_working = false;
        emit changed();
        co_return;
    }
    const auto& started = std::get<AccountsFlowStart<LoginPhase>>(start);
    if (!here || !m_active) {
        // The screen left the route while the request ran: the sign-in it started is nobody's, and goes.
        auto cancelling = api->cancelLogin(started.ticket);
        const auto cancelled = co_await std::move(cancelling);
        // The page is reloaded only when the cancel succeeded and the store still exists.
        if (cancelled && store) {
            auto loading = store->load();
            co_await std::move(loading);
        }
        if (!alive.expired()) {
            m_working = false;
            emit changed();
        }
        co_return;
    }
    // A reply that is already Done needs no ticket and no polling; otherwise the ticket is kept so
    // that `end()` or `cancel()` can drop it.
    const bool connected = started.state.phaseWord() == LoginPhase::Phase::Done;
    m_ticket = connected ? std::nullopt : std::optional<QString>(started.ticket);
    m_phase = started.state;
    if (!connected) {
        // Any older poll is cancelled before a fresh token is made, so only one poll loop follows
        // the flow.
        stopPolling();
        m_poll = CancelToken::create();
        m_working = false;
        emit changed();
        pollTask(api, started.ticket, *m_poll);
        co_return;
    }
    // `m_working` stays true through the reload, which keeps the controls disabled until the
    // accounts and sessions are read again.
    emit changed();
    auto reloading = reloadSignedIn(store, alive);
    co_await std::move(reloading);
    if (alive.expired())
        co_return;
    m_working = false;
    emit changed();
}

QCoro::Task<> NativeLoginFlow::pollTask(std::shared_ptr<AccountsAPI> api, QString ticket, CancelToken cancel) {
    const Lifetime::Witness alive = m_life.witness();
    const QPointer<AccountsStore> store = m_store;
    // Without a clock the loop never runs and the sign-in is not followed.
    const auto clock = store ? store->clock() : nullptr;
    while (clock) {
        // Also ends the loop on the turn after a Done answer and its reload, since that phase is
        // no longer pending.
        if (alive.expired() || !m_active || cancel.isCancelled() || !m_phase || !m_phase->isPending())
            co_return;
        // The sleep reports false when `cancel` is turned, which ends polling without asking the
        // service again.
        auto sleeping = clock->sleep(kPollInterval, cancel);
        const bool slept = co_await std::move(sleeping);
        if (!slept || alive.expired())
            co_return;
        auto asking = api->login(ticket, cancel);
        const auto answer = co_await std::move(asking);
        // Checked again after the answer, so a poll cancelled while its request ran writes nothing
        // into the flow.
        if (alive.expired() || !m_active || cancel.isCancelled())
            co_return;
        if (!answer) {
            // Polling goes on; the next attempt follows after another pause.
            if (const QString error = answer.localizedDescription(); m_error != error) {
                m_error = error;
                emit changed();
            }
            continue;
        }
        // No state at all brings the screen back to its methods; the ticket is kept. Asked again and again, the
        // service mostly answers what it answered: the screen stays as it stands then.
        if (m_phase != answer.value()) {
            m_phase = answer.value();
            emit changed();
        }
        // A phase that is not yet done loops back for another pause; an empty phase also loops
        // back, and the check at the top then ends polling.
        if (!m_phase || m_phase->phaseWord() != LoginPhase::Phase::Done)
            continue;
        // A Done sign-in has spent its ticket, so nothing is left for `end()` or `cancel()` to
        // cancel.
        m_ticket.reset();
        emit changed();
        auto reloading = reloadSignedIn(store, alive);
        co_await std::move(reloading);
    }
}

QCoro::Task<bool> NativeLoginFlow::cancel() {
    const Lifetime::Witness alive = m_life.witness();
    // Polling stops before anything is awaited, so no poll answer lands during the cancel.
    stopPolling();
    const auto api = m_store ? m_store->api() : nullptr;
    if (!api)
        co_return false;
    // A start still in flight is awaited through the shared request. When its reply is ok, the
    // ticket it opened is taken and cancelled too, so it is not left running.
    if (const auto request = m_startRequest) {
        auto waiting = awaitStart(request);
        const AccountsResult<AccountsLoginReply> result = co_await std::move(waiting);
        if (alive.expired())
            co_return false;
        // A failed start reply gives false, so the task that called for the cancel goes no
        // further.
        if (!result) {
            m_error = result.localizedDescription();
            emit changed();
            co_return false;
        }
        if (result.value().ok)
            m_ticket = result.value().ticket;
    }
    if (m_ticket) {
        auto cancelling = api->cancelLogin(*m_ticket);
        const auto cancelled = co_await std::move(cancelling);
        if (alive.expired())
            co_return false;
        if (!cancelled) {
            m_error = cancelled.localizedDescription();
            emit changed();
            co_return false;
        }
    }
    // Success clears both the ticket and the phase, which brings the screen back to its methods.
    m_ticket.reset();
    m_phase.reset();
    emit changed();
    co_return true;
}

void NativeLoginFlow::signIn() {
    if (m_selected)
        start(*m_selected, QString::fromUtf16(kBrowser));
}

void NativeLoginFlow::openTerminal() {
    if (m_selected)
        openTerminalTask(*m_selected);
}

void NativeLoginFlow::copyCommand() {
    if (m_selected)
        copyCommandTask(*m_selected);
}

void NativeLoginFlow::signInWithCode() {
    if (m_selected)
        signInWithCodeTask(*m_selected);
}

void NativeLoginFlow::chooseAnother() { chooseAnotherTask(); }

// The returned task is not awaited; it runs to its end on its own.
void NativeLoginFlow::cancelSignIn() { cancel(); }

void NativeLoginFlow::openPage() {
    if (!m_store || !m_phase || !m_phase->ticket)
        return;
    const QString url = m_phase->ticket->url;
    // The url is copied into the action, which the store's `perform` runs; a failed open comes
    // back as its outcome.
    AccountsAction action = [url](std::shared_ptr<AccountsAPI> api) -> QCoro::Task<AccountsActionOutcome> {
        auto opening = api->openUrl(url);
        const auto reply = co_await std::move(opening);
        if (!reply)
            co_return AccountsActionOutcome::failureOf(reply);
        co_return AccountsActionOutcome();
    };
    m_store->perform(std::move(action));
}

void NativeLoginFlow::copyCode() {
    if (m_store && m_phase && m_phase->ticket && m_phase->ticket->code)
        m_store->copy(*m_phase->ticket->code);
}

void NativeLoginFlow::copyLink() {
    if (m_store && m_phase && m_phase->ticket)
        m_store->copy(m_phase->ticket->url);
}

void NativeLoginFlow::done() {
    // Only the phase's id is handed to the store; the flow's own state is left as it is.
    if (m_store && m_phase)
        m_store->finishLogin(m_phase->id);
}

void NativeLoginFlow::tryAgain() {
    // Repeats the method of the last start, which is the browser until some start is made.
    if (m_selected)
        tryAgainTask(*m_selected, m_lastHow);
}

QCoro::Task<> NativeLoginFlow::openTerminalTask(QString kind) {
    const Lifetime::Witness alive = m_life.witness();
    // A failed cancel stops here; `cancel()` has already shown its error.
    auto cancelling = cancel();
    const bool cancelled = co_await std::move(cancelling);
    if (!cancelled || alive.expired() || !m_store)
        co_return;
    // `m_terminal` is read after the cancel, so a terminal chosen meanwhile is the one used.
    const AccountsOpenTerminalInput input{kind, m_store->loginAccountName(), m_terminal};
    const QPointer<AccountsStore> store = m_store;
    // The store is captured by `QPointer`: `back()` runs only after the terminal opened and only
    // while the store exists.
    AccountsAction action = [input, store](std::shared_ptr<AccountsAPI> api) -> QCoro::Task<AccountsActionOutcome> {
        auto opening = api->openTerminal(input);
        const auto reply = co_await std::move(opening);
        if (!reply)
            co_return AccountsActionOutcome::failureOf(reply);
        if (store)
            store->back();
        co_return AccountsActionOutcome();
    };
    auto performing = m_store->perform(std::move(action));
    co_await std::move(performing);
}

QCoro::Task<> NativeLoginFlow::copyCommandTask(QString kind) {
    const Lifetime::Witness alive = m_life.witness();
    auto cancelling = cancel();
    const bool cancelled = co_await std::move(cancelling);
    if (!cancelled || alive.expired() || !m_store)
        co_return;
    // Built from the page state as it is after the cancel.
    const QString line = commandLine(m_store->state(), kind, m_store->loginAccountName());
    auto copying = m_store->copyCommand(line);
    co_await std::move(copying);
}

QCoro::Task<> NativeLoginFlow::signInWithCodeTask(QString kind) {
    const Lifetime::Witness alive = m_life.witness();
    auto cancelling = cancel();
    const bool cancelled = co_await std::move(cancelling);
    if (cancelled && !alive.expired())
        start(kind, QString::fromUtf16(kDevice));
}

QCoro::Task<> NativeLoginFlow::chooseAnotherTask() {
    const Lifetime::Witness alive = m_life.witness();
    auto cancelling = cancel();
    const bool cancelled = co_await std::move(cancelling);
    if (!cancelled || alive.expired())
        co_return;
    // With no selection `descriptor()` returns none, so the kind list shows again.
    m_selected.reset();
    m_kindChosen = false;
    m_methodsExpanded = false;
    emit changed();
}

QCoro::Task<> NativeLoginFlow::tryAgainTask(QString kind, QString how) {
    const Lifetime::Witness alive = m_life.witness();
    auto cancelling = cancel();
    const bool cancelled = co_await std::move(cancelling);
    // Starts again with the same kind and the same method, once the old sign-in is cancelled.
    if (cancelled && !alive.expired())
        start(kind, how);
}

} // namespace ombrix
