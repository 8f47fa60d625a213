/*
 * Words an agent kind's headroom from a borrowed page state, presentation and moment. offer() and
 * forecast() read the state and give nothing when there is none. The text methods then choose, in
 * a fixed order, between a forecast wall, the offer's measured and free counts, and its reset
 * time. The object holds only references and the constructor that takes a temporary state is
 * deleted, so it must not outlive the state and the presentation it was built with.
 */
#include "accounts/window/NativeBalance.h"

#include "design/NativeFormat.h"

#include <cmath>

namespace ombrix {

namespace {

// Counts are plain decimal integers, never grouped.
QString count(qint64 n) { return QString::number(n); }

} // namespace

std::optional<AccountAgentOffer> NativeBalance::offer(const QString& kind) const {
    if (!m_state)
        return std::nullopt;
    // The found offer is copied into the optional, and a kind without an offer yields nullopt.
    if (const AccountAgentOffer* found = m_state->view.offerFor(kind))
        return *found;
    return std::nullopt;
}

std::optional<double> NativeBalance::forecast(const QString& kind) const {
    if (!m_state)
        return std::nullopt;
    return m_state->view.forecast(kind, m_now);
}

QString NativeBalance::timeText(double at) const {
    return NativeFormat::time(at, m_presentation.locale(), QDateTime::fromMSecsSinceEpoch(qint64(m_now)));
}

QString NativeBalance::forecastText(double at) const {
    return NativeFormat::forecastTime(at, m_presentation.locale(), QDateTime::fromMSecsSinceEpoch(qint64(m_now)));
}

bool NativeBalance::ahead(const std::optional<double>& moment) const {
    return moment && std::isfinite(*moment) && *moment > m_now;
}

QString NativeBalance::shortBalance(const QString& kind) const {
    // A forecast wall takes precedence over every offer word. After it come, in order: not
    // measured, out of quota, available when there is margin, and running low last. For example,
    // knownCount 3 with freeCount 0 reads "Out of quota".
    if (const auto wall = forecast(kind))
        return text(QStringLiteral("Jusqu’à "), QStringLiteral("Until ")) + forecastText(*wall);
    const auto found = offer(kind);
    if (!found || found->knownCount < 1)
        return text(QStringLiteral("Mesure inconnue"), QStringLiteral("Not measured"));
    if (found->freeCount == 0)
        return text(QStringLiteral("Épuisé"), QStringLiteral("Out of quota"));
    if (found->hasMargin)
        return text(QStringLiteral("Disponible"), QStringLiteral("Available"));
    return text(QStringLiteral("Marge réduite"), QStringLiteral("Running low"));
}

QString NativeBalance::availability(const AccountAgentOffer& offer) const {
    // The French plural follows freeCount and the English one follows total. For example,
    // freeCount 1 of total 3 reads "1 compte disponible sur 3" and "1 of 3 accounts available".
    return text(
        count(offer.freeCount) + u' ' +
            (offer.freeCount == 1 ? QStringLiteral("compte disponible") : QStringLiteral("comptes disponibles")) +
            QStringLiteral(" sur ") + count(offer.total),
        count(offer.freeCount) + QStringLiteral(" of ") + count(offer.total) + u' ' +
            (offer.total == 1 ? QStringLiteral("account available") : QStringLiteral("accounts available")));
}

QString NativeBalance::coverage(const AccountAgentOffer& offer) const {
    // The reading is partial when fewer accounts are measured than exist: knownCount 2 of total 5
    // gives "Partial reading · 2 of 5 accounts". Otherwise only the measured count is given, for
    // example "5 accounts measured".
    if (offer.knownCount < offer.total) {
        const bool one = offer.total == 1;
        return text(QStringLiteral("Lecture partielle · ") + count(offer.knownCount) + QStringLiteral(" sur ") +
                        count(offer.total) + u' ' + (one ? QStringLiteral("compte") : QStringLiteral("comptes")),
                    QStringLiteral("Partial reading · ") + count(offer.knownCount) + QStringLiteral(" of ") +
                        count(offer.total) + u' ' + (one ? QStringLiteral("account") : QStringLiteral("accounts")));
    }
    const bool one = offer.knownCount == 1;
    return count(offer.knownCount) + u' ' +
           text(one ? QStringLiteral("compte mesuré") : QStringLiteral("comptes mesurés"),
                one ? QStringLiteral("account measured") : QStringLiteral("accounts measured"));
}

QString NativeBalance::balanceDetail(const QString& kind) const {
    const QString noQuota = text(QStringLiteral("Aucun quota mesuré"), QStringLiteral("No quota has been measured"));
    const auto found = offer(kind);
    // An existing offer with no measured account says so before any forecast is considered.
    if (found && found->knownCount == 0)
        return noQuota;
    if (forecast(kind)) {
        const QString pace = text(QStringLiteral("Avant la prochaine limite, au rythme actuel"),
                                  QStringLiteral("Until the next limit, at the current pace"));
        // With a forecast, the pace line follows the availability line when an offer exists, which
        // gives two lines. Without an offer, the pace line stands alone.
        return found ? availability(*found) + u'\n' + pace : pace;
    }
    if (!found)
        return text(QStringLiteral("Aucune lecture disponible"), QStringLiteral("No reading available"));
    // Without a forecast, free accounts give the availability. With none free, the next reset is
    // shown if it lies ahead, and otherwise the reset is reported unknown.
    if (found->freeCount != 0)
        return availability(*found);
    if (ahead(found->resetAt))
        return text(QStringLiteral("Retour : "), QStringLiteral("Back: ")) + timeText(*found->resetAt);
    return text(QStringLiteral("Prochain retour inconnu"), QStringLiteral("Next reset unknown"));
}

QString NativeBalance::balanceCaption(const QString& kind, const AccountAgentOffer& offer) const {
    // When nothing is measured, the caption falls back to the detail text.
    if (offer.knownCount < 1)
        return balanceDetail(kind);
    if (offer.freeCount != 0) {
        const QString free = availability(offer);
        if (!forecast(kind))
            return free;
        return free + text(QStringLiteral(" · au rythme actuel"), QStringLiteral(" · at the current pace"));
    }
    // The caption is short: the reset as a forecast, after "Resets:" in English.
    const QString back = ahead(offer.resetAt) ? text(QStringLiteral("Retour : "), QStringLiteral("Resets: ")) +
                                                    forecastText(*offer.resetAt)
                                              : text(QStringLiteral("Retour inconnu"), QStringLiteral("Reset unknown"));
    // With no free account, the reset comes first and then the zero count. For example, a total of
    // 2 reads "… · 0/2 available"; the French adjective agrees with the total.
    return back + QStringLiteral(" · 0/") + count(offer.total) + u' ' +
           text(offer.total == 1 ? QStringLiteral("disponible") : QStringLiteral("disponibles"),
                QStringLiteral("available"));
}

} // namespace ombrix
