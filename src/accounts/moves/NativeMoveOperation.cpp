#include "accounts/moves/NativeMoveOperation.h"

#include "accounts/moves/NativeMoveWords.h"

#include <variant>

namespace ombrix {

namespace {

// Whether the store still has the client it had when the move started. Compared by ownership, so a client freed
// since and another made at the same address are still told apart.
bool sameClient(const std::weak_ptr<AccountsAPI>& then, const std::shared_ptr<AccountsAPI>& now) {
    return !then.owner_before(now) && !now.owner_before(then);
}

} // namespace

// Awaited calls are made outside the co_await expressions: g++ 12 destroys the temporaries of such an expression
// twice.

std::shared_ptr<NativeMoveOperation> NativeMoveOperation::create(NativeResumeRequest request) {
    return std::make_shared<NativeMoveOperation>(Token{}, std::move(request));
}

std::shared_ptr<NativeMoveOperation> NativeMoveOperation::staged(NativeResumeRequest request,
                                                                 std::optional<AccountsMoveState> state) {
    auto operation = create(std::move(request));
    operation->m_state = std::move(state);
    return operation;
}

NativeMoveOperation::NativeMoveOperation(Token, NativeResumeRequest request) : m_request(std::move(request)) {}

void NativeMoveOperation::setReviewed(bool reviewed) {
    m_reviewed = reviewed;
    emit changed();
}

void NativeMoveOperation::setState(std::optional<AccountsMoveState> state) {
    m_state = std::move(state);
    emit changed();
}

void NativeMoveOperation::setError(std::optional<QString> error) {
    m_error = std::move(error);
    emit changed();
}

void NativeMoveOperation::setLost() {
    if (!m_error)
        m_error = NativeMoveWords::statusUnavailable();
    m_lost = true;
    emit changed();
}

bool NativeMoveOperation::running() const {
    if (m_lost)
        return false;
    if (m_state)
        return m_state->isRunning();
    return !m_error;
}

void NativeMoveOperation::start(AccountsMoveAsk ask, std::shared_ptr<AccountsAPI> api, AccountsStore& store) {
    if (m_started)
        return;
    m_started = true;
    follow(shared_from_this(), std::move(ask), std::move(api), &store, store.life());
}

QCoro::Task<> NativeMoveOperation::follow(std::shared_ptr<NativeMoveOperation> self, AccountsMoveAsk ask,
                                          std::shared_ptr<AccountsAPI> api, AccountsStore* store,
                                          AccountsStore::Life alive) {
    // The clock is held by the move: a wait it is in must not lose its clock with the store.
    const std::shared_ptr<AccountsClock> clock = store->clock();
    const std::weak_ptr<AccountsAPI> attached = store->api();

    std::optional<QString> refusal;
    QString ticket;
    if (!api) {
        // Without a client nothing can be asked: the move is refused rather than left starting for ever.
        refusal = NativeMoveWords::refused();
    } else {
        auto starting = api->startMove(ask);
        const auto reply = co_await std::move(starting);
        if (!reply) {
            refusal = reply.localizedDescription();
        } else {
            auto begun = reply.value().start();
            if (const auto* refused = std::get_if<NativeFlowError>(&begun)) {
                refusal = refused->localizedDescription();
            } else {
                auto& flow = std::get<AccountsFlowStart<AccountsMoveState>>(begun);
                ticket = flow.ticket;
                self->setState(std::move(flow.state));
            }
        }
    }
    if (refusal) {
        self->setError(*refusal);
        if (!alive.expired())
            store->show(*refusal, true);
        co_return;
    }

    int misses = 0;
    while (self->m_state && self->m_state->isRunning()) {
        // The pause comes before each request, so a slow service slows the asking down and two never overlap.
        auto pause = clock->sleep(kStatusInterval, CancelToken());
        co_await std::move(pause);
        if (alive.expired())
            co_return;
        // A ticket dies with the engine that issued it; its token must not go on to a port another may now own.
        if (!sameClient(attached, store->api())) {
            self->setLost();
            break;
        }
        auto asking = api->move(ticket);
        auto answer = co_await std::move(asking);
        if (alive.expired())
            co_return;
        if (answer && answer.value()) {
            misses = 0;
            self->setState(std::move(answer).value());
            if (self->m_error)
                self->setError(std::nullopt);
            continue;
        }
        self->setError(answer ? NativeMoveWords::statusUnavailable() : answer.localizedDescription());
        if (++misses >= kMissesBeforeLost) {
            self->setLost();
            break;
        }
    }
    auto ending = report(self, store, alive);
    co_await std::move(ending);
}

QCoro::Task<> NativeMoveOperation::report(std::shared_ptr<NativeMoveOperation> self, AccountsStore* store,
                                          AccountsStore::Life alive) {
    if (alive.expired())
        co_return;
    if (self->m_lost) {
        store->show(self->m_error.value_or(NativeMoveWords::statusUnavailable()), true);
    } else if (const auto notice = NativeMoveWords::endNotice(self->m_state, *store)) {
        store->show(notice->text, notice->error);
    }
    auto sessions = store->loadSessions();
    co_await std::move(sessions);
    if (alive.expired())
        co_return;
    auto page = store->load();
    co_await std::move(page);
}

} // namespace ombrix
