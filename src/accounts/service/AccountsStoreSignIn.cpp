#include "accounts/service/AccountsStore.h"

#include "accounts/service/AccountsCommandLines.h"
#include "accounts/service/AccountsSignIn.h"

#include <QClipboard>
#include <QGuiApplication>

namespace ombrix {

// Calls whose arguments are built here are made outside the awaited expressions: g++ 12 destroys the temporaries
// of a co_await expression twice.

void AccountsStore::startLogin(const AccountView& account) {
    const auto start = AccountsSignIn::start(account);
    m_loginKind = start.kind;
    m_loginAccountName = start.accountName;
    push(AccountsRoute::add());
}

void AccountsStore::addAccount() {
    // Only a push that shows the sign-in screen afresh starts it from nothing; a refused one, or one to the screen
    // already shown, leaves the running sign-in as it is.
    if (!m_navigationBlocked && !(m_route == AccountsRoute::add())) {
        m_loginKind.reset();
        m_loginAccountName.clear();
    }
    push(AccountsRoute::add());
}

QCoro::Task<> AccountsStore::finishLogin(std::optional<QString> id) {
    const Life alive = life();
    auto page = load();
    co_await std::move(page);
    if (alive.expired())
        co_return;
    auto sessions = loadSessions();
    co_await std::move(sessions);
    if (alive.expired())
        co_return;
    const bool fromAccount = id && !m_stack.isEmpty() && m_stack.last() == AccountsRoute::account(*id);
    const auto finish = AccountsSignIn::finish(presentation(), id, fromAccount);
    switch (finish.step) {
    case AccountsSignIn::Finish::Step::Back:
        back();
        co_return;
    case AccountsSignIn::Finish::Step::BackToAccount:
        back();
        break;
    case AccountsSignIn::Finish::Step::ShowKind: {
        m_stack = finish.homeOnStack ? QList<AccountsRoute>{AccountsRoute::home()} : QList<AccountsRoute>{};
        changeRoute(AccountsRoute::agent(finish.kind));
        auto filter = chooseKind(finish.kind);
        co_await std::move(filter);
        if (alive.expired())
            co_return;
        break;
    }
    }
    markRecent(*id);
}

void AccountsStore::markRecent(const QString& id) {
    // A second sign-in within the mark's life starts it again.
    if (m_recentTask)
        m_recentTask->cancel();
    m_recentTask = CancelToken::create();
    setRecentAccountID(id);
    clearRecentLater(*m_recentTask);
}

QCoro::Task<> AccountsStore::clearRecentLater(CancelToken cancel) {
    const Life alive = life();
    const auto clock = m_clock;
    auto wait = clock->sleep(std::chrono::milliseconds(AccountsSignIn::kRecentMarkMs), std::move(cancel));
    const bool elapsed = co_await std::move(wait);
    if (!elapsed || alive.expired())
        co_return;
    setRecentAccountID(std::nullopt);
}

void AccountsStore::setAskInstall(AskInstall ask) { m_askInstall = std::move(ask); }

QCoro::Task<> AccountsStore::copyCommand(AccountView account) {
    auto copying = copyCommand(AccountsCommandLines::runLine(m_state, account));
    co_await std::move(copying);
}

QCoro::Task<> AccountsStore::copyCommand(QString line) {
    if (m_busy)
        co_return;
    // A line may come from another computer (a move's next step): one that would run something the moment it is
    // pasted is refused before the user is asked anything.
    if (!AccountsCommandLines::pasteSafe(line)) {
        show(text(QStringLiteral("Cette commande contient un saut de ligne ou un caractère de contrôle : elle n'a pas "
                                 "été copiée."),
                  QStringLiteral("This command holds a line break or a control character: it was not copied.")),
             true);
        co_return;
    }
    if (!AccountsCommandLines::needsInstall(m_state)) {
        copy(line);
        co_return;
    }
    const Life alive = life();
    const auto ask = m_askInstall;
    auto answer = ask(AccountsCommandLines::installOffer(presentation(), m_state));
    const bool install = co_await std::move(answer);
    if (!install || alive.expired())
        co_return;
    // The page may have changed while the user answered: it is read again.
    const QString copied = AccountsCommandLines::lineAfterInstall(m_state, line);
    auto installing = installCLI();
    co_await std::move(installing);
    if (alive.expired())
        co_return;
    if (m_state && m_state->cli && m_state->cli->state == u"here")
        copy(copied);
}

QCoro::Task<bool> AccountsStore::installCLI() {
    const Life alive = life();
    AccountsAction action = [alive, this](std::shared_ptr<AccountsAPI> api) -> QCoro::Task<AccountsActionOutcome> {
        auto reply = co_await api->installCli();
        if (!reply)
            co_return AccountsActionOutcome::failureOf(reply);
        if (alive.expired())
            co_return AccountsActionOutcome();
        if (!reply.value().ok) {
            const NativeFlowError failed(
                text(QStringLiteral("Installation impossible"), QStringLiteral("Installation failed")));
            co_return AccountsActionOutcome(failed);
        }
        take(reply.value());
        show(text(QStringLiteral("Commande ombrix installée"), QStringLiteral("ombrix command installed")), false);
        co_return AccountsActionOutcome();
    };
    return perform(std::move(action));
}

void AccountsStore::copy(const QString& text) {
    if (QClipboard* clipboard = QGuiApplication::clipboard()) {
        clipboard->clear();
        clipboard->setText(text);
    }
    show(this->text(QStringLiteral("Copié"), QStringLiteral("Copied")), false);
}

} // namespace ombrix
