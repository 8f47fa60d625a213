#include "accounts/secondary/NativeReadyFlow.h"

#include "accounts/records/AccountsRequestInputs.h"
#include "accounts/service/AccountsStore.h"

#include <QGuiApplication>

#include <algorithm>

namespace ombrix {

// Calls whose arguments are built here are made outside the awaited expressions: g++ 12 destroys the temporaries
// of a co_await expression twice.

namespace {

// Sets `*passed` once `delay` has passed on `clock`, unless `cancel` is turned first.
QCoro::Task<> markAfter(std::shared_ptr<AccountsClock> clock, std::chrono::milliseconds delay, CancelToken cancel,
                        std::shared_ptr<bool> passed) {
    auto sleeping = clock->sleep(delay, std::move(cancel));
    if (co_await std::move(sleeping))
        *passed = true;
}

} // namespace

NativeReadyFlow::Need NativeReadyFlow::needOf(const QString& word) {
    if (word == u"daemon")
        return Need::daemon;
    if (word == u"git")
        return Need::git;
    if (word == u"cli")
        return Need::cli;
    if (word == u"account")
        return Need::account;
    if (word == u"link")
        return Need::link;
    return Need::unknown;
}

NativeReadyFlow::NativeReadyFlow(AccountsStore& store, QObject* parent) : QObject(parent), m_store(&store) {
    connect(&store, &AccountsStore::busyChanged, this, &NativeReadyFlow::changed);
    // An engine that is back sends its page first: the list is asked again then, not a minute later.
    connect(&store, &AccountsStore::stateChanged, this, [this] {
        if (m_offline && m_lifetime && m_store && m_store->api())
            load(*m_lifetime);
    });
}

NativeReadyFlow::~NativeReadyFlow() { stop(); }

bool NativeReadyFlow::enabled() const { return !(m_store && m_store->busy()); }

std::optional<QString> NativeReadyFlow::offline() const {
    if (!m_offline || !m_store)
        return std::nullopt;
    return m_store->text(QStringLiteral("Le moteur ne répond pas."),
                         QStringLiteral("The accounts service is not responding."));
}

QString NativeReadyFlow::symbol(const AccountsReadyNeed& need) {
    switch (needOf(need.need)) {
    case Need::daemon:
        return QStringLiteral("network");
    case Need::git:
        return QStringLiteral("hammer");
    case Need::cli:
        return QStringLiteral("terminal");
    case Need::account:
        return QStringLiteral("person.crop.circle");
    case Need::link:
        return QStringLiteral("desktopcomputer");
    case Need::unknown:
        break;
    }
    return QStringLiteral("questionmark.circle");
}

QString NativeReadyFlow::line(const AccountsReadyNeed& need) const {
    if (!m_store)
        return {};
    const AccountsStore& store = *m_store;
    switch (needOf(need.need)) {
    case Need::daemon:
        return store.text(QStringLiteral("Le service Ombrix est arrêté."),
                          QStringLiteral("Ombrix service is stopped."));
    case Need::git:
        return store.text(QStringLiteral("Les outils de développement ne sont pas installés."),
                          QStringLiteral("Developer tools are missing."));
    case Need::cli:
        return store.text(QStringLiteral("Claude n'est pas installé."), QStringLiteral("Claude is not installed."));
    case Need::account:
        if (need.kind)
            return AccountsStore::provider(*need.kind) +
                   store.text(QStringLiteral(" n'est pas connecté."), QStringLiteral(" is not signed in."));
        return store.text(QStringLiteral("Aucun compte connecté."), QStringLiteral("No signed-in account."));
    case Need::link:
        return store.text(QStringLiteral("Aucun autre ordinateur relié."),
                          QStringLiteral("No other computer is linked."));
    case Need::unknown:
        break;
    }
    return store.text(QStringLiteral("Configuration indisponible"), QStringLiteral("Setup unavailable"));
}

QString NativeReadyFlow::actionTitle(const AccountsReadyNeed& need) const {
    if (!m_store)
        return {};
    const AccountsStore& store = *m_store;
    switch (needOf(need.need)) {
    case Need::daemon:
        return store.text(QStringLiteral("Activer le service"), QStringLiteral("Enable service"));
    case Need::git:
        return store.text(QStringLiteral("Installer les outils de développement"),
                          QStringLiteral("Install developer tools"));
    case Need::cli:
        return store.text(QStringLiteral("Installer Claude"), QStringLiteral("Install Claude"));
    case Need::account:
        return store.text(QStringLiteral("Connecter "), QStringLiteral("Sign in to ")) +
               (need.kind ? AccountsStore::provider(*need.kind)
                          : store.text(QStringLiteral("un compte"), QStringLiteral("an account")));
    case Need::link:
        return store.text(QStringLiteral("Relier un ordinateur"), QStringLiteral("Link a computer"));
    case Need::unknown:
        break;
    }
    return {};
}

QString NativeReadyFlow::readyText() const {
    return m_store ? m_store->text(QStringLiteral("Cet ordinateur est prêt"), QStringLiteral("This computer is ready"))
                   : QString();
}

void NativeReadyFlow::begin() {
    stop();
    m_lifetime = CancelToken::create();
    lifetimeLoop(*m_lifetime);
    // On Linux the application becomes active when the popover takes the focus. The load an activation starts is
    // not tied to the lifetime loop, but writes nothing once the flow is gone.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        m_activation =
            connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
                if (state == Qt::ApplicationActive)
                    activated();
            });
    if (m_waiting) {
        m_waitingTask = CancelToken::create();
        waitingLoop(*m_waiting, *m_waitingTask);
    }
}

void NativeReadyFlow::activated() {
    if (m_asking == 0)
        load();
}

void NativeReadyFlow::stop() {
    if (m_lifetime)
        m_lifetime->cancel();
    m_lifetime.reset();
    if (m_waitingTask)
        m_waitingTask->cancel();
    m_waitingTask.reset();
    disconnect(m_activation);
}

QCoro::Task<> NativeReadyFlow::load(CancelToken cancel) {
    const auto api = m_store ? m_store->api() : nullptr;
    if (m_offline != !api) {
        m_offline = !api;
        emit changed();
    }
    if (!api)
        co_return;
    const Lifetime::Witness alive = m_life.witness();
    auto asking = api->ready(cancel);
    ++m_asking;
    const auto answer = co_await std::move(asking);
    if (alive.expired())
        co_return;
    --m_asking;
    if (cancel.isCancelled())
        co_return;
    // A success leaves an earlier error line in place: it stays until the screen is built anew. An answer that
    // brings nothing new (the one a minute later, mostly) leaves the screen as it stands.
    if (answer ? m_view == answer.value() : m_error == answer.localizedDescription())
        co_return;
    if (answer)
        m_view = answer.value();
    else
        m_error = answer.localizedDescription();
    emit changed();
}

QCoro::Task<> NativeReadyFlow::lifetimeLoop(CancelToken cancel) {
    const Lifetime::Witness alive = m_life.witness();
    const auto clock = m_store ? m_store->clock() : nullptr;
    if (!clock)
        co_return;
    while (true) {
        auto loading = load(cancel);
        co_await std::move(loading);
        if (alive.expired() || cancel.isCancelled())
            co_return;
        auto sleeping = clock->sleep(kReloadInterval, cancel);
        if (!co_await std::move(sleeping) || alive.expired())
            co_return;
    }
}

QCoro::Task<> NativeReadyFlow::waitingLoop(QString target, CancelToken cancel) {
    const Lifetime::Witness alive = m_life.witness();
    const auto clock = m_store ? m_store->clock() : nullptr;
    if (!clock)
        co_return;
    // The deadline runs on the same clock as the pauses.
    auto deadlinePassed = std::make_shared<bool>(false);
    markAfter(clock, kWaitingDeadline, cancel, deadlinePassed);
    while (m_waiting == target && !*deadlinePassed && !cancel.isCancelled()) {
        auto sleeping = clock->sleep(kWaitingInterval, cancel);
        if (!co_await std::move(sleeping) || alive.expired())
            co_return;
        auto loading = load(cancel);
        co_await std::move(loading);
        if (alive.expired() || cancel.isCancelled())
            co_return;
        const bool listed = m_view && std::any_of(m_view->missing.begin(), m_view->missing.end(),
                                                  [&](const AccountsReadyNeed& need) { return need.need == target; });
        if (m_view && !listed)
            break;
    }
    if (alive.expired() || cancel.isCancelled())
        co_return;
    if (m_waiting == target)
        setWaiting(std::nullopt);
}

void NativeReadyFlow::setWaiting(std::optional<QString> waiting) {
    if (m_waiting == waiting)
        return;
    m_waiting = std::move(waiting);
    // The watch follows the word: a new word starts a new watch, none ends it.
    if (m_waitingTask)
        m_waitingTask->cancel();
    m_waitingTask.reset();
    if (m_waiting && m_lifetime) {
        m_waitingTask = CancelToken::create();
        waitingLoop(*m_waiting, *m_waitingTask);
    }
    emit changed();
}

void NativeReadyFlow::configure(const AccountsReadyNeed& need) {
    if (!m_store)
        return;
    switch (needOf(need.need)) {
    case Need::daemon:
    case Need::link:
        m_store->push(AccountsRoute::computers());
        return;
    case Need::account:
        m_store->setLoginKind(need.kind);
        m_store->setLoginAccountName(QString());
        m_store->push(AccountsRoute::add());
        return;
    case Need::git:
    case Need::cli:
        // The row shows the waiting lines at once. No confirmation first: the user finishes the installation in
        // the window the engine opens, and can stop it there.
        setWaiting(need.need);
        install(need.need);
        return;
    case Need::unknown:
        return;
    }
}

QCoro::Task<> NativeReadyFlow::install(QString word) {
    const Lifetime::Witness alive = m_life.witness();
    const QPointer<NativeReadyFlow> self = this;
    const QPointer<AccountsStore> store = m_store;
    const auto& state = m_store->state();
    const AccountsInstallReadyInput input{word == u"cli" ? QStringLiteral("claude") : QStringLiteral("git"),
                                          state ? state->firstTerminal() : std::nullopt};
    // Clears the wait for `word` only while it is still the one awaited.
    const auto giveUp = [self, word] {
        if (self && self->m_waiting == word)
            self->setWaiting(std::nullopt);
    };
    AccountsAction action = [input, store,
                             giveUp](std::shared_ptr<AccountsAPI> api) -> QCoro::Task<AccountsActionOutcome> {
        auto installing = api->installReady(input);
        const auto reply = co_await std::move(installing);
        if (!reply) {
            giveUp();
            co_return AccountsActionOutcome::failureOf(reply);
        }
        if (store)
            store->show(reply.value().notice, !reply.value().ok);
        if (!reply.value().ok)
            giveUp();
        co_return AccountsActionOutcome();
    };
    auto performing = m_store->perform(std::move(action));
    const bool taken = co_await std::move(performing);
    // A request that was never sent (no client, or another action running) is not awaited for ten minutes.
    if (!taken && !alive.expired())
        giveUp();
}

} // namespace ombrix
