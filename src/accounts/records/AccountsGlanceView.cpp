/*
 * Answers the screens' questions about one reading of all accounts by scanning its rows in order
 * and looking up per-kind maps, each of which may be absent as a whole. Rows marked as a duplicate
 * of another are skipped by the listings, the kinds and listedRowsCostQuota, but still count in
 * account lookups, connections and the read cost. Nothing is cached or changed: every call walks
 * the data afresh.
 */
#include "accounts/records/AccountsGlanceView.h"

#include <QHash>

#include <cmath>

namespace ombrix {

QList<AccountView> AccountsGlanceView::primaryRows() const {
    QList<AccountView> primary;
    for (const auto& row : rows)
        if (!row.duplicateOf)
            primary << row;
    return primary;
}

QList<QString> AccountsGlanceView::kinds() const {
    QList<QString> found;
    // Example: rows of kinds a, b (a duplicate), a, c give [a, c].
    for (const auto& row : rows)
        if (!row.duplicateOf && !found.contains(row.kind))
            found << row.kind;
    return found;
}

QList<AccountView> AccountsGlanceView::rowsFor(const QString& kind) const {
    QList<AccountView> listed;
    const auto* offer = offerFor(kind);
    if (!offer) {
        for (const auto& row : rows)
            if (!row.duplicateOf && row.kind == kind)
                listed << row;
        return listed;
    }
    // The first row of the kind with each id, looked up by hash: a kind may list hundreds of accounts.
    QHash<QString, const AccountView*> byId;
    byId.reserve(rows.size());
    // Only the first primary row per id is kept, so a later primary row with the same id of this
    // kind is never listed.
    for (const auto& row : rows)
        if (!row.duplicateOf && row.kind == kind && !byId.contains(row.id))
            byId.insert(row.id, &row);
    listed.reserve(offer->accountIds.size());
    // The offer's ids decide order and repeats: offer [b, a, x] over rows a, b gives [b, a]. An id
    // with no primary row of this kind is dropped, and an id listed twice gives its row twice.
    for (const auto& id : offer->accountIds)
        if (const AccountView* row = byId.value(id))
            listed << *row;
    return listed;
}

const AccountView* AccountsGlanceView::account(const QString& id) const {
    for (const auto& row : rows)
        if (row.id == id)
            return &row;
    return nullptr;
}

QList<AccountView> AccountsGlanceView::connections(const AccountView& row) const {
    QList<AccountView> found;
    for (const auto& other : rows) {
        // Skipping rows with the same id keeps an account from listing itself, even through a
        // duplicate that names it.
        if (&other == &row || other.id == row.id)
            continue;
        // A link counts from either side: a row that names this one as its primary, or a row whose
        // id this row's twins list.
        if (other.duplicateOf == row.id || row.twins.contains(other.id))
            found << other;
    }
    return found;
}

QList<AccountDemandSessionView> AccountsGlanceView::demandFor(const QString& kind) const {
    if (!demandByKind)
        return {};
    return demandByKind->value(kind);
}

const AgentAdvice* AccountsGlanceView::adviceFor(const QString& kind) const {
    if (!adviceByKind)
        return nullptr;
    const auto found = adviceByKind->constFind(kind);
    // A kind present with a null advice reads as null, like an absent kind; the pointer is into
    // the map and lasts only while this glance is unchanged.
    return found != adviceByKind->cend() && found.value() ? &*found.value() : nullptr;
}

const AccountUsageByTranscriptView* AccountsGlanceView::usageFor(const QString& kind) const {
    if (!usageByKind)
        return nullptr;
    const auto found = usageByKind->constFind(kind);
    return found != usageByKind->cend() && found.value() ? &*found.value() : nullptr;
}

const AccountAgentOffer* AccountsGlanceView::offerFor(const QString& kind) const {
    if (!offerByKind)
        return nullptr;
    const auto found = offerByKind->constFind(kind);
    // Offers are never null inside the map, so a present kind always yields a pointer.
    return found != offerByKind->cend() ? &found.value() : nullptr;
}

std::optional<double> AccountsGlanceView::forecast(const QString& kind, double now) const {
    // Example: at 1,000,000 and now 2,000,000 is recent; now 2,800,000 is exactly 1,800,000 later
    // and no longer counts.
    if (!fleetWall || !isRecent(at, now))
        return std::nullopt;
    const auto wall = fleetWall->value(kind);
    // A missing or null wall, an infinite or NaN one, and a moment already reached all give no
    // forecast.
    if (!wall || !std::isfinite(*wall) || *wall <= now)
        return std::nullopt;
    return wall;
}

double AccountsGlanceView::readCost() const {
    double sum = 0;
    // Example: readable rows costing 0.5 and 1.5 plus an unreadable one costing 3 give 2.0.
    for (const auto& row : rows)
        if (row.verbs.read && row.readCost)
            sum += *row.readCost;
    return sum;
}

bool AccountsGlanceView::listedRowsCostQuota() const {
    // Stops at the first primary row whose read costs quota; duplicates are never consulted.
    for (const auto& row : rows)
        if (!row.duplicateOf && row.readCostsQuota())
            return true;
    return false;
}

} // namespace ombrix
