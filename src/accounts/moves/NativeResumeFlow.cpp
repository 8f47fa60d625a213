#include "accounts/moves/NativeResumeFlow.h"

#include "accounts/moves/NativeMoveOperation.h"
#include "accounts/service/AccountsStore.h"

#include <algorithm>
#include <cmath>

namespace ombrix {

// Awaited calls are made outside the co_await expressions: g++ 12 destroys the temporaries of such an expression
// twice.

NativeResumeFlow::NativeResumeFlow(AccountsStore& store, NativeResumeRequest request,
                                   std::function<void(double)> measured)
    : m_store(&store), m_request(std::move(request)), m_measured(std::move(measured)) {}

NativeResumeFlow::~NativeResumeFlow() {
    m_life.end();
    m_startUp.cancel();
}

std::optional<AccountsMoveAsk> NativeResumeFlow::ask() const {
    if (m_request.from)
        return AccountsMoveAsk(AccountsMoveAsk::From{m_request.kind, m_request.sid, *m_request.from});
    if (!m_chosen)
        return std::nullopt;
    std::optional<QString> cli;
    if (m_selectedCLI != m_request.kind)
        cli = m_selectedCLI;
    return AccountsMoveAsk(AccountsMoveAsk::To{m_request.kind, m_request.sid, *m_chosen, cli});
}

bool NativeResumeFlow::planCurrent() const { return m_plannedAsk == ask(); }

NativeResumeFlow::Content NativeResumeFlow::content() const {
    if (m_operation)
        return Content::progress;
    if (m_plan)
        return Content::plan;
    if (m_machines)
        return Content::picker;
    return Content::nothing;
}

NativeResumeFlow::PlanLayout NativeResumeFlow::planLayout(const AccountsMovePlanView& plan) {
    if (!plan.ok)
        return PlanLayout::refused;
    if (plan.back)
        return PlanLayout::back;
    if (plan.plan)
        return PlanLayout::forward;
    return PlanLayout::none;
}

bool NativeResumeFlow::offersMoveButtons() const { return m_operation && !m_operation->running(); }

bool NativeResumeFlow::canChoose(const AccountsMachineView& machine) const { return machine.isOnline() && !m_loading; }

bool NativeResumeFlow::actionEnabled() const {
    return m_plan && m_plan->plan && m_plan->plan->refusals.isEmpty() && !m_loading && planCurrent();
}

QList<QString> NativeResumeFlow::agentChoices() const {
    QList<QString> kinds{m_request.kind};
    if (m_store && m_store->state()) {
        for (const AccountKindView& kind : m_store->state()->kinds)
            if (kind.designate && kind.kind != m_request.kind && !kinds.contains(kind.kind))
                kinds.append(kind.kind);
    }
    return kinds;
}

bool NativeResumeFlow::awaiting() const {
    // Without a client no answer is on its way.
    return m_store && m_store->api() && content() == Content::nothing && !m_error;
}

void NativeResumeFlow::begin() {
    m_startUp.cancel();
    m_startUp = CancelToken::create();
    startUp(m_startUp);
}

void NativeResumeFlow::stop() { m_startUp.cancel(); }

QCoro::Task<> NativeResumeFlow::startUp(CancelToken cancel) {
    if (!m_store)
        co_return;
    m_selectedCLI = m_request.kind;
    if (auto held = m_store->moveOperations().value(m_request.id())) {
        // A move of this conversation is under way or waits to be closed: it is shown, never asked again.
        attach(std::move(held));
        co_return;
    }
    if (const auto& staged = m_store->designMovePlan()) {
        m_plan = staged;
        if (staged->plan)
            m_chosen = staged->plan->to.machine;
        else
            m_chosen.reset();
        m_plannedAsk = ask();
        emit changed();
        co_return;
    }
    emit changed();
    if (m_request.from) {
        auto planning = makePlan(cancel);
        co_await std::move(planning);
        co_return;
    }
    auto loading = reloadMachines(cancel);
    co_await std::move(loading);
}

QCoro::Task<> NativeResumeFlow::reloadMachines(CancelToken cancel) {
    const Lifetime::Witness alive = m_life.witness();
    // The list shows as soon as the first reply arrives and is then replaced by the one pulled from the computers.
    auto first = loadMachines(false, cancel);
    co_await std::move(first);
    if (alive.expired() || cancel.isCancelled())
        co_return;
    auto pulled = loadMachines(true, cancel);
    co_await std::move(pulled);
}

QCoro::Task<> NativeResumeFlow::loadMachines(bool pull, CancelToken cancel) {
    if (!m_store || !m_store->api())
        co_return;
    const Lifetime::Witness alive = m_life.witness();
    const std::shared_ptr<AccountsAPI> api = m_store->api();
    auto asking = api->machines(pull, cancel);
    auto reply = co_await std::move(asking);
    if (alive.expired() || cancel.isCancelled() || reply.isCancelled())
        co_return;
    // Lists have no order of their own: the last to arrive wins, and a good one leaves an earlier error shown.
    if (reply)
        m_machines = std::move(reply).value();
    else
        m_error = reply.localizedDescription();
    emit changed();
}

QCoro::Task<> NativeResumeFlow::makePlan(CancelToken cancel) {
    if (!m_store || !m_store->api())
        co_return;
    const auto asked = ask();
    if (!asked)
        co_return;
    const int token = ++m_generation;
    m_loading = true;
    m_error.reset();
    m_plan.reset();
    m_plannedAsk.reset();
    emit changed();

    const Lifetime::Witness alive = m_life.witness();
    const std::shared_ptr<AccountsAPI> api = m_store->api();
    auto asking = api->movePlan(*asked, cancel);
    auto reply = co_await std::move(asking);
    if (alive.expired())
        co_return;
    if (token != m_generation)
        co_return; // a newer request owns the plan, the error and the spinner
    if (!cancel.isCancelled() && !reply.isCancelled()) {
        // A refusal is a plan too: the panel shows why.
        if (reply) {
            m_plan = std::move(reply).value();
            m_plannedAsk = asked;
        } else {
            m_error = reply.localizedDescription();
        }
    }
    m_loading = false;
    emit changed();
}

void NativeResumeFlow::choose(const QString& machine) {
    if (!m_machines || m_operation)
        return;
    const auto found = std::find_if(m_machines->machines.cbegin(), m_machines->machines.cend(),
                                    [&](const AccountsMachineView& candidate) { return candidate.name == machine; });
    if (found == m_machines->machines.cend() || !canChoose(*found))
        return;
    m_chosen = machine;
    makePlan();
}

void NativeResumeFlow::chooseAgent(const QString& kind) {
    // Only a conversation on this computer can change the agent that carries it on.
    if (m_request.from || kind == m_selectedCLI || !agentChoices().contains(kind))
        return;
    m_selectedCLI = kind;
    emit changed();
    makePlan();
}

void NativeResumeFlow::refresh() { loadMachines(true); }

void NativeResumeFlow::anotherComputer() {
    if (m_request.from)
        return;
    // A plan still on its way for the computer left behind is dropped when it lands.
    ++m_generation;
    m_plan.reset();
    m_plannedAsk.reset();
    m_chosen.reset();
    m_loading = false;
    emit changed();
}

void NativeResumeFlow::anotherMove() {
    // A running move is never let go: it would run on unseen and a second one could start beside it.
    if (!offersMoveButtons() || !m_store)
        return;
    auto operations = m_store->moveOperations();
    if (operations.value(m_request.id()) == m_operation) {
        operations.remove(m_request.id());
        m_store->setMoveOperations(std::move(operations));
    }
    QObject::disconnect(m_following);
    m_operation.reset();
    emit changed();
    if (m_request.from)
        makePlan();
    else
        reloadMachines(CancelToken());
}

void NativeResumeFlow::tryAgain() {
    if (!m_request.from || m_loading || !m_plan || m_plan->ok)
        return;
    makePlan();
}

void NativeResumeFlow::connectAccount() {
    if (!m_plan || m_plan->ok || m_plan->code != QStringLiteral("no-signed-in-account") || !m_store)
        return;
    const QPointer<AccountsStore> store = m_store;
    store->setLoginKind(m_request.kind);
    store->setLoginAccountName(QString());
    // Dismissing may take this panel with it: only the store is used from here on.
    dismiss();
    if (store)
        store->push(AccountsRoute::add());
}

void NativeResumeFlow::execute() {
    if (!m_store || !m_store->api())
        return;
    const auto asked = ask();
    if (!asked || !m_plannedAsk || !(*m_plannedAsk == *asked))
        return;
    if (!m_plan || !m_plan->ok || m_loading)
        return;
    if (!m_plan->back && !(m_plan->plan && m_plan->plan->refusals.isEmpty()))
        return;
    if (auto held = m_store->moveOperations().value(m_request.id())) {
        // One move per conversation: the one held is shown again, never started twice.
        attach(std::move(held));
        return;
    }
    auto operation = NativeMoveOperation::create(m_request);
    auto operations = m_store->moveOperations();
    operations.insert(m_request.id(), operation);
    m_store->setMoveOperations(std::move(operations));
    attach(operation);
    operation->start(*asked, m_store->api(), *m_store);
}

void NativeResumeFlow::close() {
    // Only a move that no longer runs is let go; one whose start is still out runs on, followed from the list.
    if (offersMoveButtons() && m_store) {
        m_operation->setReviewed(true);
        auto operations = m_store->moveOperations();
        if (operations.value(m_request.id()) == m_operation) {
            operations.remove(m_request.id());
            m_store->setMoveOperations(std::move(operations));
        }
    }
    dismiss();
}

void NativeResumeFlow::fitHeight(double contentHeight) {
    if (!std::isfinite(contentHeight) || contentHeight <= 0)
        return;
    const double height = std::clamp(std::ceil(contentHeight + kChromeHeight), kLeastHeight, kMostHeight);
    if (height != m_panelHeight) {
        m_panelHeight = height;
        emit changed();
    }
    if (m_measured)
        m_measured(m_panelHeight);
}

void NativeResumeFlow::attach(std::shared_ptr<NativeMoveOperation> operation) {
    QObject::disconnect(m_following);
    m_operation = std::move(operation);
    // The buttons under the progress follow the move, not only the store's changes.
    m_following = connect(m_operation.get(), &NativeMoveOperation::changed, this, &NativeResumeFlow::changed);
    emit changed();
}

void NativeResumeFlow::dismiss() {
    const Lifetime::Witness alive = m_life.witness();
    if (m_store && m_store->resume() && m_store->resume()->id() == m_request.id())
        m_store->setResume(nullptr);
    if (!alive.expired())
        emit dismissRequested();
}

} // namespace ombrix
