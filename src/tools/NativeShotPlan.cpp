/*
 * Builds the run's plan from the store. The kind is the store's first kind, or the fallback when
 * there is none. The opened account is that kind's first row. The route list is a fixed sequence,
 * plus two pages that are added only when the listed rows include a walled account or one without
 * counters.
 */
#include "tools/NativeShotPlan.h"

#include "accounts/service/AccountsStore.h"

namespace ombrix {

namespace {

// Returns a copy of the first row `wanted` accepts, or nothing for an empty list or no match.
std::optional<AccountView> firstWhere(const QList<AccountView>& rows, const auto& wanted) {
    for (const AccountView& row : rows)
        if (wanted(row))
            return row;
    return std::nullopt;
}

} // namespace

bool NativeShotPlan::french(const QString& locale) { return locale.startsWith(QLatin1String("fr")); }

QList<bool> NativeShotPlan::passes(const std::optional<QString>& appearance) {
    // The match is exact and case-sensitive, so "Light" falls through to both passes.
    if (appearance == QLatin1String("light"))
        return {false};
    if (appearance == QLatin1String("dark"))
        return {true};
    return {false, true};
}

NativeShotPlan NativeShotPlan::of(const AccountsStore& store) {
    NativeShotPlan plan;
    const QList<QString> kinds = store.kinds();
    plan.kind = kinds.isEmpty() ? kFallbackKind : kinds.first();
    const QList<AccountView> ofKind = store.rows(plan.kind);
    if (!ofKind.isEmpty())
        plan.firstRow = ofKind.first();

    const QList<AccountView> listed = store.rows();
    const auto blocked = firstWhere(listed, [](const AccountView& row) {
        return row.standing == QLatin1String("wall") || row.standing == QLatin1String("wall-with-relief");
    });
    const auto unknown = firstWhere(listed, [](const AccountView& row) { return row.counters.isEmpty(); });

    auto& routes = plan.routes;
    // This order is the render order. The "account" page is left out when the chosen kind has no
    // rows, which moves every later page up by one.
    routes << NativeRouteShot{QStringLiteral("home"), AccountsRoute::home(), 365}
           << NativeRouteShot{QStringLiteral("agent"), AccountsRoute::agent(plan.kind), 720};
    if (plan.firstRow)
        routes << NativeRouteShot{QStringLiteral("account"), AccountsRoute::account(plan.firstRow->id), 660};
    routes << NativeRouteShot{QStringLiteral("settings"), AccountsRoute::preferences(), 680}
           << NativeRouteShot{QStringLiteral("add"), AccountsRoute::add(), 520}
           << NativeRouteShot{QStringLiteral("computers"), AccountsRoute::computers(), 540}
           << NativeRouteShot{QStringLiteral("sessions"), AccountsRoute::fleet(), 720}
           << NativeRouteShot{QStringLiteral("ready"), AccountsRoute::ready(), 500};
    // Either optional page may open the same account as "account" or as the other optional page;
    // nothing here prevents the repeat.
    if (blocked)
        routes << NativeRouteShot{QStringLiteral("account-blocked"), AccountsRoute::account(blocked->id), 660};
    if (unknown)
        routes << NativeRouteShot{QStringLiteral("account-unknown"), AccountsRoute::account(unknown->id), 400};
    return plan;
}

} // namespace ombrix
