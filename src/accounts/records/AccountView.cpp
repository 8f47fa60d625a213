/*
 * Derives what an account row and page show from the reported AccountView fields. boundWindow
 * resolves the binding to one window, and atLimit, returnTime, status, showsGauge and paceEstimate
 * build on it. status applies its checks in a fixed order, so the first match decides the caption.
 * The remaining methods turn names, identity parts, models and unmeasured values into bilingual,
 * masked text.
 */
#include "accounts/records/AccountView.h"

#include <cmath>

namespace ombrix {

namespace {

// Thirty minutes in milliseconds: 30 × 60 × 1000.
constexpr double kRecentReadingMs = 1'800'000;

// Both the plain wall standing and the one with relief count as being at the limit.
bool isWallStanding(const QString& standing) { return standing == u"wall" || standing == u"wall-with-relief"; }

} // namespace

const AccountWindowView* AccountView::boundWindow() const {
    if (!binding)
        return nullptr;
    for (const auto& counter : counters) {
        if (counter.id != binding->counter)
            continue;
        for (const auto& window : counter.windows)
            if (window.name == binding->window)
                return &window;
        return nullptr;
    }
    return nullptr;
}

bool AccountView::atLimit() const {
    if (isWallStanding(standing))
        return true;
    const auto* window = boundWindow();
    // A used value of 1 or more, such as 1.0 or 1.2, counts as full; 0.99 does not.
    return window && window->used >= 1;
}

std::optional<double> AccountView::returnTime() const {
    // A bound window without resetsAt falls back to nextReset, which may itself be absent.
    if (const auto* window = boundWindow(); window && window->resetsAt)
        return window->resetsAt;
    return nextReset;
}

AccountStatus AccountView::status(double now) const {
    using Rule = AccountStatus::Rule;
    // Order matters here: an account still warming shows Reading even if it also has a failure or
    // a refusal.
    if (warming)
        return {Rule::Reading};
    if (failure)
        return {Rule::ReadingFailed};
    if (standing == u"not-logged-in")
        return {Rule::SignInNeeded};
    // Any refusal other than the two sign-in codes and the missing-binary code is reported as
    // CouldNotRead.
    if (refusal) {
        if (*refusal == u"not_logged_in" || *refusal == u"credential_dead")
            return {Rule::SignInNeeded};
        if (*refusal == u"binary_missing")
            return {Rule::AgentNotInstalled};
        return {Rule::CouldNotRead};
    }
    if (stale)
        return {Rule::OlderReading};
    if (atLimit()) {
        const auto back = returnTime();
        // A return time equal to or earlier than now gives ResetUnknown rather than a Back time in
        // the past.
        if (back && *back > now)
            return {Rule::Back, *back};
        return {Rule::ResetUnknown};
    }
    // Sessions carries the count in its third field, and backAt is left at 0.
    if (!working.isEmpty())
        return {Rule::Sessions, 0, working.size()};
    if (boundWindow())
        return {Rule::Available};
    return {Rule::NotMeasured};
}

// A stale reading on its own is not a warning.
bool AccountView::statusIsWarning() const { return atLimit() || failure || refusal; }

bool AccountView::showsGauge() const { return boundWindow() && !refusal && standing != u"not-logged-in" && !warming; }

// Only the limits entry of noRoute hides the list; other unmeasured values leave it shown.
bool AccountView::hidesQuotaList() const { return refusal || noRoute.contains(QStringLiteral("limits")); }

std::optional<double> AccountView::paceEstimate(double now) const {
    const auto* window = boundWindow();
    if (!window || !window->pace || !window->pace->wallAt)
        return std::nullopt;
    const double wallAt = *window->pace->wallAt;
    // A wall time that is not finite or is already passed gives no estimate.
    if (!std::isfinite(wallAt) || wallAt <= now)
        return std::nullopt;
    if (!readAt || stale || refusal)
        return std::nullopt;
    // The reading must be no older than 30 minutes, and not from the future.
    const double age = now - *readAt;
    // The negated range makes a NaN age fail as well. Example: a reading from 10 minutes ago has
    // an age of 600000 and passes; one from 40 minutes ago has 2400000 and fails.
    if (!(age >= 0 && age < kRecentReadingMs))
        return std::nullopt;
    return wallAt;
}

QString AccountView::displayName(const AccountsWording& w) const {
    return w.shown(name ? *name : w.text(QStringLiteral("Compte local"), QStringLiteral("Local account")));
}

std::optional<QString> AccountView::caption(const AccountsWording& w) const {
    // The display name seeds the seen list, so a part equal to the name, ignoring case and
    // surrounding spaces, is dropped.
    QStringList seen{displayName(w).trimmed().toLower()};
    QStringList kept;
    const std::optional<QString> candidates[] = {
        under,
        identity ? identity->org : std::nullopt,
        identity ? identity->plan : std::nullopt,
    };
    for (const auto& candidate : candidates) {
        if (!candidate)
            continue;
        // Parts are compared after masking, so two values that mask alike count as repeats.
        const QString part = w.shown(*candidate).trimmed();
        const QString folded = part.toLower();
        if (part.isEmpty() || seen.contains(folded))
            continue;
        seen << folded;
        kept << part;
    }
    if (kept.isEmpty())
        return std::nullopt;
    return kept.join(QStringLiteral(" · "));
}

QString AccountView::modelsFact(const AccountsWording& w) const {
    QStringList names;
    // An absent models list yields an empty string.
    for (const auto& model : models.value_or(QList<AccountModelView>{})) {
        QString shown = model.label ? *model.label : model.id;
        if (model.default_)
            shown += w.text(QStringLiteral(" (par défaut)"), QStringLiteral(" (default)"));
        names << shown;
    }
    return names.join(QStringLiteral(", "));
}

QString AccountView::unavailableMeasurements(const AccountsWording& w) const {
    if (noRoute.isEmpty())
        return w.text(QStringLiteral("Aucune indisponibilité déclarée"), QStringLiteral("No unavailability reported"));
    QStringList names;
    for (const auto& value : noRoute)
        names << measurementName(value, w);
    return names.join(QStringLiteral(", "));
}

QString AccountView::commandTarget() const { return ambient ? QStringLiteral("ambient") : id; }

QString AccountView::signInName() const { return ambient ? QString() : id; }

QString measurementName(const QString& value, const AccountsWording& w) {
    struct Name {
        const char16_t* value;
        const char16_t* english;
        const char16_t* french;
    };
    static const Name kNames[] = {
        {u"identity", u"Identity", u"Identité"},
        {u"limits", u"Quotas", u"Quotas"},
        {u"credits", u"Credits", u"Crédits"},
        {u"resetCredits", u"Reset credits", u"Réinitialisations"},
        {u"overage", u"Overage", u"Dépassement"},
        {u"spendControl", u"Budget", u"Budget"},
        {u"usage", u"Provider usage", u"Usage du fournisseur"},
        {u"models", u"Models", u"Modèles"},
    };
    // Lookup is a linear, case-sensitive scan over the eight fixed entries.
    for (const auto& name : kNames)
        if (value == QStringView(name.value))
            return w.text(QString::fromUtf16(name.french), QString::fromUtf16(name.english));
    return w.shown(value);
}

} // namespace ombrix
