/*
 * Reads a route's payload only when the route is of the matching kind, so an account id never
 * passes for an agent kind.
 */
#include "accounts/service/AccountsRoute.h"

namespace ombrix {

std::optional<QString> AccountsRoute::agentKind() const {
    if (m_kind != Kind::agent)
        return std::nullopt;
    return m_payload;
}

std::optional<QString> AccountsRoute::accountId() const {
    if (m_kind != Kind::account)
        return std::nullopt;
    return m_payload;
}

} // namespace ombrix
