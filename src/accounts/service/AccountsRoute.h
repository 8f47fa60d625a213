#pragma once

#include <QString>

#include <optional>

namespace ombrix {

// The screen the popover shows. Two routes are equal when they name the same screen and, for an agent or an account
// page, the same kind or account.
class AccountsRoute {
public:
    enum class Kind { agent, account, home, preferences, add, computers, fleet, ready };

    AccountsRoute() = default; // home

    static AccountsRoute agent(QString kind) { return AccountsRoute(Kind::agent, std::move(kind)); }
    static AccountsRoute account(QString id) { return AccountsRoute(Kind::account, std::move(id)); }
    static AccountsRoute home() { return AccountsRoute(Kind::home); }
    static AccountsRoute preferences() { return AccountsRoute(Kind::preferences); }
    static AccountsRoute add() { return AccountsRoute(Kind::add); }
    static AccountsRoute computers() { return AccountsRoute(Kind::computers); }
    static AccountsRoute fleet() { return AccountsRoute(Kind::fleet); }
    static AccountsRoute ready() { return AccountsRoute(Kind::ready); }

    Kind kind() const { return m_kind; }
    // The agent kind of an agent page; absent for every other screen.
    std::optional<QString> agentKind() const;
    // The account of an account page; absent for every other screen.
    std::optional<QString> accountId() const;

    friend bool operator==(const AccountsRoute& a, const AccountsRoute& b) {
        return a.m_kind == b.m_kind && a.m_payload == b.m_payload;
    }

private:
    explicit AccountsRoute(Kind kind, QString payload = {}) : m_kind(kind), m_payload(std::move(payload)) {}

    Kind m_kind = Kind::home;
    QString m_payload;
};

} // namespace ombrix
