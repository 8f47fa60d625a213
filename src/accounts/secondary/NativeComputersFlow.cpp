#include "accounts/secondary/NativeComputersFlow.h"

#include "accounts/secondary/FlowStarted.h"
#include "accounts/secondary/SecondaryPageWatch.h"

#include "accounts/service/AccountsStore.h"
#include "design/NativeFormat.h"
#include "foundation/NumberConversion.h"

#include <QLocale>

#include <utility>

namespace ombrix {

// Calls whose arguments are built here are made outside the awaited expressions: g++ 12 destroys the temporaries
// of a co_await expression twice.

ComputerConfirmation::Standing ComputerConfirmation::standing(const AccountsComputersView& view) const {
    int named = 0;
    bool itself = false;    // under its name
    bool elsewhere = false; // under another name
    for (const AccountsComputerView& computer : view.computers) {
        if (computer.name == name) {
            ++named;
            itself = itself || computer.machineId == machineId;
        } else if (computer.machineId == machineId) {
            elsewhere = true;
        }
    }
    if (itself)
        return named > 1 ? Standing::shared : Standing::alone;
    if (named > 0)
        return Standing::replaced;
    return elsewhere ? Standing::renamed : Standing::gone;
}

NativeComputersFlow::LinkClass NativeComputersFlow::linkClass(const AccountsLinkState& link) {
    switch (link.phaseWord()) {
    case AccountsLinkState::Phase::Offering:
        return LinkClass::offering;
    case AccountsLinkState::Phase::Starting:
    case AccountsLinkState::Phase::Linking:
        return LinkClass::linking;
    case AccountsLinkState::Phase::Done:
        return LinkClass::done;
    case AccountsLinkState::Phase::Error:
    case AccountsLinkState::Phase::Stopped:
        return LinkClass::ended;
    case AccountsLinkState::Phase::Other:
        break;
    }
    return LinkClass::unavailable;
}

NativeComputersFlow::NativeComputersFlow(AccountsStore& store, std::optional<AccountsLinkState> link, QObject* parent)
    : QObject(parent), m_store(&store), m_link(std::move(link)) {
    connect(&store, &AccountsStore::routeChanged, this, &NativeComputersFlow::followRoute);
    connect(&store, &AccountsStore::busyChanged, this, &NativeComputersFlow::changed);
    connect(new SecondaryPageWatch(store, {}, this), &SecondaryPageWatch::changed, this, &NativeComputersFlow::changed);
}

NativeComputersFlow::~NativeComputersFlow() {
    m_life.end();
    m_gone.cancel();
    dropPrefetch();
    stopPolling();
    // Only the window going away takes the screen down with the route still `computers`; nothing could show the
    // link again, so it holds the store no longer.
    if (m_blocking && m_store)
        m_store->setNavigationBlocked(false);
}

bool NativeComputersFlow::enabled() const { return !m_working && !(m_store && m_store->busy()); }

QString NativeComputersFlow::trimmedLink(const QString& pasted) {
    // Every Unicode space and line break counts, a no-break space or a line separator as much as a newline.
    return pasted.trimmed();
}

QString NativeComputersFlow::text(const QString& french, const QString& english) const {
    return m_store ? m_store->text(french, english) : english;
}

QString NativeComputersFlow::unforgotten(ComputerConfirmation::Standing standing) const {
    switch (standing) {
    case ComputerConfirmation::Standing::shared:
        return text(QStringLiteral("Un autre ordinateur porte le même nom : rien n'a été oublié. Renommez d'abord "
                                   "l'un d'eux."),
                    QStringLiteral("Another computer has the same name: nothing was forgotten. Rename one of them "
                                   "first."));
    case ComputerConfirmation::Standing::replaced:
        return text(QStringLiteral("Ce nom est maintenant celui d'un autre ordinateur : rien n'a été oublié."),
                    QStringLiteral("This name now belongs to another computer: nothing was forgotten."));
    case ComputerConfirmation::Standing::renamed:
        return text(QStringLiteral("Cet ordinateur a changé de nom : rien n'a été oublié."),
                    QStringLiteral("This computer was renamed: nothing was forgotten."));
    case ComputerConfirmation::Standing::gone:
    case ComputerConfirmation::Standing::alone:
        break;
    }
    return text(QStringLiteral("Cet ordinateur n'est plus relié : rien n'a été oublié."),
                QStringLiteral("This computer is no longer linked: nothing was forgotten."));
}

QString NativeComputersFlow::statusWord(const AccountsComputerView& computer) const {
    if (!computer.reached)
        return text(QStringLiteral("Retour non vérifié"), QStringLiteral("Return connection unverified"));
    if (computer.reaches && *computer.reached)
        return text(QStringLiteral("Relié dans les deux sens"), QStringLiteral("Connected both ways"));
    return text(QStringLiteral("Lien partiel"), QStringLiteral("One-way link"));
}

std::optional<QString> NativeComputersFlow::expiry(double expiresAtMs, const QLocale& locale) const {
    const std::optional<QDateTime> moment = plausibleDateTime(expiresAtMs);
    if (!moment)
        return std::nullopt;
    return text(QStringLiteral("Expire à "), QStringLiteral("Expires at ")) +
           NativeFormat::clock(*moment, locale.name());
}

void NativeComputersFlow::shown() {
    m_active = true;
    emit changed();
    if (!std::exchange(m_prefetch, std::nullopt))
        load();
}

void NativeComputersFlow::prefetch() {
    if (m_prefetch)
        return;
    m_prefetch = CancelToken::create();
    m_active = true;
    loadUntil(*m_prefetch);
}

void NativeComputersFlow::dropPrefetch() {
    if (const std::optional<CancelToken> asked = std::exchange(m_prefetch, std::nullopt))
        asked->cancel();
}

void NativeComputersFlow::followRoute() {
    if (m_store && !(m_store->route() == AccountsRoute::computers()))
        leave();
}

void NativeComputersFlow::leave() {
    if (!m_active)
        return;
    m_active = false;
    stopPolling();
    if (m_blocking)
        setBlocked(false);
    emit changed();
}

void NativeComputersFlow::stopPolling() {
    if (m_poll)
        m_poll->cancel();
    m_poll.reset();
}

void NativeComputersFlow::setBlocked(bool blocked) {
    m_blocking = blocked;
    if (m_store)
        m_store->setNavigationBlocked(blocked);
}

QCoro::Task<> NativeComputersFlow::load() {
    auto loading = loadUntil(m_gone);
    co_await std::move(loading);
}

QCoro::Task<bool> NativeComputersFlow::loadUntil(CancelToken cancel) {
    const Lifetime::Witness alive = m_life.witness();
    const auto api = m_store ? m_store->api() : nullptr;
    if (!api)
        co_return false;
    auto asking = api->computers(cancel);
    const auto reply = co_await std::move(asking);
    // A screen that has left its route takes nothing in any more, nor what an opening given up asked for.
    if (alive.expired() || !m_active || cancel.isCancelled())
        co_return false;
    // An answer that brings nothing new leaves the screen as it stands.
    if (reply ? m_view == reply.value() : m_error == reply.localizedDescription())
        co_return bool(reply);
    if (reply) {
        m_view = reply.value();
        // A question about a computer no longer listed under its name stands no more.
        if (m_confirmation && m_confirmation->kind == ComputerConfirmation::Kind::forget &&
            !m_confirmation->names(*m_view))
            m_confirmation.reset();
    } else {
        m_error = reply.localizedDescription();
    }
    emit changed();
    co_return bool(reply);
}

void NativeComputersFlow::startLink(std::optional<QString> link) {
    const auto api = m_store ? m_store->api() : nullptr;
    if (!api || m_working)
        return;
    m_working = true;
    m_error.reset();
    emit changed();
    startTask(api, std::move(link));
}

QCoro::Task<> NativeComputersFlow::startTask(std::shared_ptr<AccountsAPI> api, std::optional<QString> link) {
    const Lifetime::Witness alive = m_life.witness();
    auto starting = api->startLink(std::move(link));
    const auto result = co_await std::move(starting);
    const bool here = !alive.expired();
    const auto start = flowStarted(result);
    if (const auto* failure = std::get_if<QString>(&start)) {
        if (!here)
            co_return;
        if (m_active)
            m_error = *failure;
        m_working = false;
        emit changed();
        co_return;
    }
    const auto& started = std::get<AccountsFlowStart<AccountsLinkState>>(start);
    if (!here || !m_active) {
        // The screen left its route while the request ran: the link it started is nobody's, and goes. Whatever the
        // cancel answers is shown nowhere.
        auto cancelling = api->cancelLink(started.ticket);
        co_await std::move(cancelling);
        if (!alive.expired()) {
            m_working = false;
            emit changed();
        }
        co_return;
    }
    m_ticket = started.ticket;
    m_link = started.state;
    const bool pending = started.state.isPending();
    setBlocked(pending);
    stopPolling();
    if (pending) {
        m_poll = CancelToken::create();
        pollTask(api, started.ticket, *m_poll);
    }
    m_working = false;
    emit changed();
}

QCoro::Task<> NativeComputersFlow::pollTask(std::shared_ptr<AccountsAPI> api, QString ticket, CancelToken cancel) {
    const Lifetime::Witness alive = m_life.witness();
    const auto clock = m_store ? m_store->clock() : nullptr;
    int failedInARow = 0;
    while (clock) {
        if (alive.expired() || !m_active || cancel.isCancelled() || !m_link || !m_link->isPending())
            co_return;
        auto sleeping = clock->sleep(kPollInterval, cancel);
        const bool slept = co_await std::move(sleeping);
        if (!slept || alive.expired() || !m_active || cancel.isCancelled())
            co_return;
        // The ticket lives in the engine that gave it: once the store holds another client, or none, nobody can
        // finish or stop this link any more.
        if (!m_store || m_store->api() != api) {
            abandon();
            co_return;
        }
        auto asking = api->link(ticket, cancel);
        const auto answer = co_await std::move(asking);
        if (alive.expired() || !m_active || cancel.isCancelled())
            co_return;
        if (!answer) {
            const QString error = answer.localizedDescription();
            const bool again = m_error == error;
            m_error = error;
            if (++failedInARow >= kFailedPollLimit) {
                abandon();
                co_return;
            }
            if (!again)
                emit changed();
            continue;
        }
        failedInARow = 0;
        // Asked every second, the link mostly answers what it answered: the screen stays as it stands then.
        const bool again = m_link == answer.value() && !m_error;
        m_link = answer.value();
        m_error.reset();
        const bool pending = m_link && m_link->isPending();
        setBlocked(pending);
        if (!again)
            emit changed();
        if (pending)
            continue;
        m_ticket.reset();
        m_poll.reset();
        emit changed();
        auto loading = load();
        co_await std::move(loading);
    }
}

void NativeComputersFlow::abandon() {
    m_ticket.reset();
    m_link.reset();
    stopPolling();
    setBlocked(false);
    emit changed();
}

QCoro::Task<> NativeComputersFlow::cancelLink() {
    const Lifetime::Witness alive = m_life.witness();
    const auto api = m_store ? m_store->api() : nullptr;
    if (!api || !m_ticket)
        co_return;
    const QString ticket = *m_ticket;
    auto cancelling = api->cancelLink(ticket);
    const auto cancelled = co_await std::move(cancelling);
    if (alive.expired())
        co_return;
    if (!cancelled) {
        // The link may still be going on: it stays pending and is still polled.
        m_error = cancelled.localizedDescription();
        emit changed();
        co_return;
    }
    auto asking = api->link(ticket);
    const auto after = co_await std::move(asking);
    if (alive.expired())
        co_return;
    if (!after) {
        m_error = after.localizedDescription();
        emit changed();
        co_return;
    }
    m_ticket.reset();
    stopPolling();
    m_link = after.value();
    setBlocked(false);
    emit changed();
    auto loading = load();
    co_await std::move(loading);
}

void NativeComputersFlow::finishLink() {
    m_link.reset();
    m_entry = ComputerLinkEntry::list;
    // The link typed was used: no longer the user's work, nor a text to offer again.
    m_pasted.clear();
    m_error.reset();
    setBlocked(false);
    emit changed();
    load();
}

void NativeComputersFlow::tryAgain() {
    m_link.reset();
    m_error.reset();
    if (m_entry == ComputerLinkEntry::list)
        m_entry = ComputerLinkEntry::choose;
    emit changed();
}

void NativeComputersFlow::linkAComputer() {
    m_entry = ComputerLinkEntry::choose;
    m_error.reset();
    emit changed();
}

void NativeComputersFlow::alreadyHaveLink() {
    m_entry = ComputerLinkEntry::join;
    m_error.reset();
    emit changed();
}

void NativeComputersFlow::backToComputers() {
    m_entry = ComputerLinkEntry::list;
    // The link typed is left with the linking.
    m_pasted.clear();
    emit changed();
}

void NativeComputersFlow::back() {
    m_entry = ComputerLinkEntry::choose;
    m_error.reset();
    emit changed();
}

void NativeComputersFlow::setPasted(const QString& pasted) {
    // Not announced: the field holds the text, and the screen enables "Link" itself as the user types.
    m_pasted = pasted;
}

void NativeComputersFlow::joinLink() {
    if (canJoin())
        startLink(trimmedLink(m_pasted));
}

void NativeComputersFlow::copyLink() {
    if (m_store && m_link && m_link->link)
        m_store->copy(*m_link->link);
}

void NativeComputersFlow::ask(ComputerConfirmation confirmation) {
    m_confirmation = std::move(confirmation);
    emit changed();
}

void NativeComputersFlow::answer(bool confirmed) {
    if (!m_confirmation)
        return;
    const ComputerConfirmation asked = *m_confirmation;
    m_confirmation.reset();
    emit changed();
    if (confirmed)
        confirmTask(asked);
}

QCoro::Task<> NativeComputersFlow::confirmTask(ComputerConfirmation confirmation) {
    const Lifetime::Witness alive = m_life.witness();
    const QPointer<AccountsStore> store = m_store;
    if (!store)
        co_return;
    if (confirmation.kind == ComputerConfirmation::Kind::forget) {
        // The service forgets by name: the name must still be the confirmed computer's alone, as the service lists
        // its computers now, or another computer linked since under that name would go.
        auto loading = loadUntil(m_gone);
        const bool listed = co_await std::move(loading);
        // A list that did not come says why on the error line.
        if (alive.expired() || !store || !listed || !m_view)
            co_return;
        if (const auto standing = confirmation.standing(*m_view); standing != ComputerConfirmation::Standing::alone) {
            // Else the user, who confirmed, would believe it forgotten.
            store->show(unforgotten(standing), true);
            co_return;
        }
    }
    auto performing = store->performNotice([confirmation](AccountsAPI& api) {
        return confirmation.kind == ComputerConfirmation::Kind::forget ? api.forgetComputer(confirmation.name)
                                                                       : api.startDaemon();
    });
    co_await std::move(performing);
    // Whatever happened, even nothing at all, the list shows the service's state afterwards.
    if (alive.expired())
        co_return;
    auto loading = load();
    co_await std::move(loading);
}

} // namespace ombrix
