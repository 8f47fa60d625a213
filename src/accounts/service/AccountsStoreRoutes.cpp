/*
 * Navigation for the accounts views: push, open and back change the route through changeRoute and
 * keep a stack of earlier routes, each refusing while navigation is blocked. Reaching an agent
 * route sets the kind filter through chooseKind, and back to home clears it. afterLoad picks an
 * initial route once and leaves an account route whose account has disappeared.
 */
#include "accounts/service/AccountsStore.h"

#include <cmath>

namespace ombrix {

// Unlike changeRoute, this always animates and leaves the content height as it is.
void AccountsStore::setRouteDirectly(const AccountsRoute& route) {
    m_routeAnimated = true;
    m_route = route;
    emit routeChanged();
}

void AccountsStore::changeRoute(const AccountsRoute& route) {
    setContentHeight(std::nullopt);
    // Animation is used only when m_keyPress reports false.
    m_routeAnimated = !m_keyPress();
    m_route = route;
    emit routeChanged();
}

// While blocked it shows a non-error notice and returns true, and the caller then makes no change.
bool AccountsStore::refuseWhileBlocked() {
    if (!m_navigationBlocked)
        return false;
    show(text(QStringLiteral("Arrêtez ou terminez le lien en cours avant de quitter cet écran."),
              QStringLiteral("Stop or finish the current link before leaving this view.")),
         false);
    return true;
}

void AccountsStore::startChooseKind(std::optional<QString> kind) { chooseKind(std::move(kind)); }

void AccountsStore::push(const AccountsRoute& route) {
    if (refuseWhileBlocked())
        return;
    // Pushing the route already shown is ignored, so the stack holds no such duplicate.
    if (route == m_route)
        return;
    m_stack.append(m_route);
    changeRoute(route);
    if (const auto kind = route.agentKind())
        startChooseKind(*kind);
}

void AccountsStore::open(const AccountsRoute& route) {
    if (refuseWhileBlocked())
        return;
    // With the stack cleared, a later back falls through to the agent-or-home rules.
    m_stack.clear();
    changeRoute(route);
    if (const auto kind = route.agentKind())
        startChooseKind(*kind);
}

void AccountsStore::reopen() { changeRoute(m_route); }

void AccountsStore::back() {
    if (refuseWhileBlocked())
        return;
    if (!m_stack.isEmpty()) {
        changeRoute(m_stack.takeLast());
    } else if (const auto id = m_route.accountId()) {
        const AccountView* account = m_state ? m_state->view.account(*id) : nullptr;
        changeRoute(account ? AccountsRoute::agent(account->kind) : AccountsRoute::home());
    } else {
        changeRoute(AccountsRoute::home());
    }
    // The filter follows the new route: an agent route sets its kind, home clears it, and any
    // other route leaves it alone.
    if (const auto kind = m_route.agentKind())
        startChooseKind(*kind);
    else if (m_route.kind() == AccountsRoute::Kind::home)
        startChooseKind(std::nullopt);
}

void AccountsStore::measureContent(double height, const AccountsRoute& route) {
    if (!(route == m_route))
        return; // measured for content that is no longer shown
    if (!std::isfinite(height) || height <= 0)
        return;
    // Small wobbles of the layout would resize the popover back and forth.
    if (std::abs(m_contentHeight.value_or(0) - height) > 1)
        setContentHeight(height);
}

void AccountsStore::afterLoad() {
    if (!m_didChooseInitialRoute)
        chooseInitialRoute();
    if (const auto id = m_route.accountId()) {
        // back also runs when no state is loaded at all.
        if (!m_state || !m_state->view.account(*id))
            back(); // the account shown has gone
    }
}

void AccountsStore::chooseInitialRoute() {
    // Set first, so even with no state yet the choice is attempted once only.
    m_didChooseInitialRoute = true;
    if (!m_state)
        return;
    const QList<QString> kinds = m_state->view.kinds();
    // A kind filter still listed wins; otherwise a lone kind is opened; otherwise the route is
    // left unchanged.
    if (m_state->kindFilter && kinds.contains(*m_state->kindFilter))
        setRouteDirectly(AccountsRoute::agent(*m_state->kindFilter));
    else if (kinds.size() == 1)
        setRouteDirectly(AccountsRoute::agent(kinds.first()));
}

QCoro::Task<> AccountsStore::chooseKind(std::optional<QString> kind) {
    const std::optional<QString> current = m_state ? m_state->kindFilter : std::nullopt;
    // No request is sent when the filter already matches, including when both are empty.
    if (current == kind)
        co_return;
    std::function<AccountsTask<AccountsKindFilterReply>(AccountsAPI&)> request = [kind](AccountsAPI& api) {
        return api.kindFilter(kind);
    };
    co_await performTaking<AccountsKindFilterReply>(std::move(request));
}

} // namespace ombrix
