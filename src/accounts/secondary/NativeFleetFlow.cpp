/*
 * Holds the state of the fleet screen: the machines and sessions the engine's fleet answer lists,
 * the words each row shows, the actions a row offers, and a stop awaiting confirmation. Each
 * showing starts an appearance, a load with pull false and then one with pull true, both under one
 * cancel token; hiding cancels that token, and a prefetch starts the appearance early so the next
 * showing takes it over. Loads drop answers that come after the flow ends or their token turns,
 * and emit `changed` only when the view or the error differs. Opening and stopping sessions go
 * through the store's perform calls, and a stop is asked and answered before it is sent.
 */
#include "accounts/secondary/NativeFleetFlow.h"

#include "accounts/records/AccountsRequestInputs.h"
#include "accounts/secondary/SecondaryPageWatch.h"
#include "accounts/service/AccountsStore.h"

#include <algorithm>
#include <utility>

namespace ombrix {

// Calls whose arguments are built here are made outside the awaited expressions: g++ 12 destroys the temporaries
// of a co_await expression twice.

NativeFleetFlow::NativeFleetFlow(AccountsStore& store, ResumeMaker resume, QObject* parent)
    : QObject(parent), m_store(&store), m_resume(std::move(resume)) {
    // `enabled()` reads the store's busy flag, so each change of it is relayed as a change of the
    // screen.
    connect(&store, &AccountsStore::busyChanged, this, &NativeFleetFlow::changed);
    connect(new SecondaryPageWatch(store, {}, this), &SecondaryPageWatch::changed, this, &NativeFleetFlow::changed);
}

// Ending the lifetime first lets every awaiting task see its witness expired; the two tokens are
// the ones the flow's loads were started with.
NativeFleetFlow::~NativeFleetFlow() {
    m_life.end();
    m_gone.cancel();
    if (m_appearance)
        m_appearance->cancel();
}

// The flow keeps no working flag of its own: only a busy store disables the controls.
bool NativeFleetFlow::enabled() const { return !(m_store && m_store->busy()); }

QString NativeFleetFlow::text(const QString& french, const QString& english) const {
    return m_store ? m_store->text(french, english) : english;
}

// Any status the switch does not name, `Other` included, reads as the unknown state.
QString NativeFleetFlow::statusWord(const AccountsFleetMachineView& machine) const {
    switch (machine.statusWord()) {
    case AccountsFleetMachineView::Status::Online:
        return text(QStringLiteral("Disponible"), QStringLiteral("Available"));
    case AccountsFleetMachineView::Status::Offline:
        return text(QStringLiteral("Hors ligne"), QStringLiteral("Offline"));
    case AccountsFleetMachineView::Status::Cached:
        return text(QStringLiteral("Dernier état connu"), QStringLiteral("Last known state"));
    case AccountsFleetMachineView::Status::Refused:
        return text(QStringLiteral("Accès refusé"), QStringLiteral("Access refused"));
    case AccountsFleetMachineView::Status::Unreadable:
        return text(QStringLiteral("Lecture impossible"), QStringLiteral("Could not read"));
    case AccountsFleetMachineView::Status::Other:
        break;
    }
    return text(QStringLiteral("État inconnu"), QStringLiteral("Unknown state"));
}

QString NativeFleetFlow::stateWord(const AccountsFleetSessionView& session) const {
    switch (session.stateWord()) {
    case AccountsFleetSessionView::State::Open:
        return text(QStringLiteral("Terminal ouvert"), QStringLiteral("Terminal open"));
    case AccountsFleetSessionView::State::Detached:
        return text(QStringLiteral("En arrière-plan"), QStringLiteral("In the background"));
    case AccountsFleetSessionView::State::Running:
        return text(QStringLiteral("En cours"), QStringLiteral("Running"));
    case AccountsFleetSessionView::State::App:
        return text(QStringLiteral("Dans une app"), QStringLiteral("In an app"));
    case AccountsFleetSessionView::State::Stopped:
        return text(QStringLiteral("À reprendre"), QStringLiteral("Ready to resume"));
    case AccountsFleetSessionView::State::Other:
        break;
    }
    return text(QStringLiteral("État inconnu"), QStringLiteral("Unknown state"));
}

// Without a store the raw machine name is shown.
QString NativeFleetFlow::machineLabel(const AccountsFleetMachineView& machine) const {
    if (machine.isHere())
        return text(QStringLiteral("Cet ordinateur"), QStringLiteral("This computer"));
    return m_store ? m_store->display(machine.name) : machine.name;
}

// `none` gives an empty title.
QString NativeFleetFlow::primaryTitle(Primary primary) const {
    switch (primary) {
    case Primary::open:
        return text(QStringLiteral("Ouvrir ici"), QStringLiteral("Open here"));
    case Primary::reopen:
        return text(QStringLiteral("Rouvrir"), QStringLiteral("Reopen"));
    case Primary::resume:
        return text(QStringLiteral("Reprendre"), QStringLiteral("Resume"));
    case Primary::none:
        break;
    }
    return {};
}

// With a count of 12 this reads "Show all 12 sessions", or "Voir les 12 sessions" in French.
QString NativeFleetFlow::showAllTitle(qsizetype count) const {
    return text(QStringLiteral("Voir les "), QStringLiteral("Show all ")) + QString::number(count) +
           QStringLiteral(" sessions");
}

QList<AccountsFleetSessionView> NativeFleetFlow::sessionsOf(const AccountsFleetMachineView& machine) const {
    return m_view ? m_view->sessionsOn(machine.name) : QList<AccountsFleetSessionView>();
}

// A machine with more than `kCollapsedSessions` sessions shows only the first ones until `showAll`
// adds its name to `m_expanded`.
QList<AccountsFleetSessionView> NativeFleetFlow::shownSessionsOf(const AccountsFleetMachineView& machine) const {
    QList<AccountsFleetSessionView> all = sessionsOf(machine);
    if (all.size() > kCollapsedSessions && !m_expanded.contains(machine.name))
        all.resize(kCollapsedSessions);
    return all;
}

// An offline machine offers nothing. A session here is reopened when detached and resumed when
// stopped; a session elsewhere that is open, detached or stopped is opened here, and brought only
// when the store's state allows moves. Any detached session can be stopped, e.g. a detached
// session on another online machine gets open, bring (with moves) and stop.
NativeFleetFlow::RowActions NativeFleetFlow::actions(const AccountsFleetMachineView& machine,
                                                     const AccountsFleetSessionView& session) const {
    RowActions actions;
    if (!machine.isOnline())
        return actions;
    using State = AccountsFleetSessionView::State;
    const State state = session.stateWord();
    const bool moves = m_store && m_store->state() && m_store->state()->moves.value_or(false);
    if (session.isHere()) {
        if (state == State::Detached)
            actions.primary = Primary::reopen;
        else if (state == State::Stopped)
            actions.primary = Primary::resume;
    } else if (state == State::Open || state == State::Detached || state == State::Stopped) {
        actions.primary = Primary::open;
        actions.bring = moves;
    }
    actions.stop = state == State::Detached;
    return actions;
}

// A prefetched appearance still running is taken over as it is; otherwise any running one is
// cancelled and a fresh one starts. The exchange clears the prefetch mark in both cases.
void NativeFleetFlow::shown() {
    if (std::exchange(m_prefetched, false) && m_appearance)
        return;
    if (m_appearance)
        m_appearance->cancel();
    m_appearance = CancelToken::create();
    appearing(*m_appearance);
}

// Cancelling the token makes its loads drop whatever they receive.
void NativeFleetFlow::hidden() {
    m_prefetched = false;
    if (m_appearance)
        m_appearance->cancel();
    m_appearance.reset();
}

// The mark is set after `shown()` runs, so that call starts the appearance and the next real
// showing finds it.
void NativeFleetFlow::prefetch() {
    if (m_appearance)
        return;
    shown();
    m_prefetched = true;
}

// Only a prefetched appearance is taken down; a real showing's appearance stays.
void NativeFleetFlow::dropPrefetch() {
    if (m_prefetched)
        hidden();
}

// The pulled load runs only if the first one was not cancelled and the flow still lives.
QCoro::Task<> NativeFleetFlow::appearing(CancelToken cancel) {
    const Lifetime::Witness alive = m_life.witness();
    auto first = load(false, cancel);
    co_await std::move(first);
    if (alive.expired() || cancel.isCancelled())
        co_return;
    auto pulled = load(true, cancel);
    co_await std::move(pulled);
}

// Without a client nothing is asked and the screen stays as it was.
QCoro::Task<> NativeFleetFlow::load(bool pull, CancelToken cancel) {
    const Lifetime::Witness alive = m_life.witness();
    const auto api = m_store ? m_store->api() : nullptr;
    if (!api)
        co_return;
    auto asking = api->fleet(pull, cancel);
    const auto reply = co_await std::move(asking);
    if (alive.expired() || cancel.isCancelled())
        co_return;
    // An answer that brings nothing new leaves the screen as it stands.
    if (reply ? m_view == reply.value() && !m_error : m_error == reply.localizedDescription())
        co_return;
    // A fresh list also clears the error line, which is why an equal list with an error still
    // shown is taken in.
    if (reply) {
        m_view = reply.value();
        m_error.reset();
        // A stop asked for a session no longer listed stands no more.
        if (m_stop && std::none_of(m_view->sessions.begin(), m_view->sessions.end(),
                                   [&](const AccountsFleetSessionView& s) { return s.target == m_stop->target; }))
            m_stop.reset();
    } else {
        // A failure keeps the last list on screen beside the error.
        m_error = reply.localizedDescription();
    }
    emit changed();
}

// Tied to `m_gone`, a refresh ends only with the flow, not when the screen hides.
void NativeFleetFlow::refresh() { refreshTask(); }

QCoro::Task<> NativeFleetFlow::refreshTask() {
    auto loading = load(true, m_gone);
    co_await std::move(loading);
}

void NativeFleetFlow::showAll(const QString& machine) {
    m_expanded.insert(machine);
    emit changed();
}

void NativeFleetFlow::open(const AccountsFleetSessionView& session) { openTask(session.target); }

// The store is held weakly in the action, so a store that went away during the request is not
// touched.
QCoro::Task<> NativeFleetFlow::openTask(QString target) {
    const QPointer<AccountsStore> store = m_store;
    if (!store)
        co_return;
    AccountsAction action = [store, target](std::shared_ptr<AccountsAPI> api) -> QCoro::Task<AccountsActionOutcome> {
        // The terminal is the one the page names first at the moment the request goes out.
        AccountsOpenSessionInput input{target, std::nullopt};
        // With no terminals offered the request names no terminal.
        if (store && store->state() && store->state()->offersTerminals())
            input.terminal = store->state()->terminals->first().id;
        auto opening = api->openSession(std::move(input));
        const auto reply = co_await std::move(opening);
        // A failed reply becomes the action's failure outcome; success carries nothing.
        if (!reply)
            co_return AccountsActionOutcome::failureOf(reply);
        co_return AccountsActionOutcome();
    };
    auto performing = store->perform(std::move(action));
    co_await std::move(performing);
}

// Both the store and the resume maker are needed; the session's kind, id, title and machine make
// the resume the store is given.
void NativeFleetFlow::bring(const AccountsFleetSessionView& session) {
    if (!m_store || !m_resume)
        return;
    m_store->setResume(m_resume(session.kind, session.sid, session.displayTitle(), session.machine));
}

void NativeFleetFlow::askStop(const AccountsFleetSessionView& session) {
    m_stop = session;
    emit changed();
}

// The question closes and is announced before the stop is sent, whatever the answer; a second
// answer finds nothing held and does nothing.
void NativeFleetFlow::answerStop(bool confirmed) {
    const std::optional<AccountsFleetSessionView> held = std::move(m_stop);
    m_stop.reset();
    emit changed();
    if (confirmed && held)
        stopTask(held->target);
}

// The stop runs with the store's notice; afterwards a pulled load under `m_gone` refreshes the
// list.
QCoro::Task<> NativeFleetFlow::stopTask(QString target) {
    const Lifetime::Witness alive = m_life.witness();
    const QPointer<AccountsStore> store = m_store;
    if (!store)
        co_return;
    auto performing = store->performNotice([target](AccountsAPI& api) { return api.closeSession(target); });
    co_await std::move(performing);
    // Whatever the stop did, the list shows the fleet afterwards; a screen that has gone needs nothing.
    if (alive.expired())
        co_return;
    auto loading = load(true, m_gone);
    co_await std::move(loading);
}

} // namespace ombrix
