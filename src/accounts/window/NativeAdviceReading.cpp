/*
 * Fills the suggested-move card from one gesture's advice at `now`. The title and benefit come
 * from the presentation. The button and the second detail line depend on whether the verb is
 * "move"; any other verb is worded as an interruption. The two estimated-limit lines appear only
 * for moments that still lie ahead.
 */
#include "accounts/window/NativeAdviceReading.h"

#include "design/NativeFormat.h"

#include <algorithm>
#include <cmath>

namespace ombrix {

NativeAdviceReading NativeAdviceReading::of(const AccountsPresentation& p, const AccountsGesture& gesture, double now) {
    const AgentAdvice& advice = gesture.advice;
    const bool move = advice.verb == u"move";
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(qint64(now));
    // A moment counts only when it is present, finite and later than `now`, so a past or NaN
    // estimate drops its line.
    const auto ahead = [now](const std::optional<double>& moment) {
        return moment && std::isfinite(*moment) && *moment > now;
    };
    NativeAdviceReading r;
    r.title = p.title(advice);
    r.benefit = p.benefit(advice, now);
    r.button = move ? p.text(QStringLiteral("Déplacer"), QStringLiteral("Move"))
                    : p.text(QStringLiteral("Interrompre"), QStringLiteral("Interrupt"));
    r.disclosure = p.text(QStringLiteral("Détails"), QStringLiteral("Details"));
    // The share is capped at 1 before formatting, so a share of 1.3 is worded as 1.
    r.details << p.text(QStringLiteral("Cette session représente "), QStringLiteral("This session represents ")) +
                     NativeFormat::consumed(std::min(advice.share, 1.0), p.locale()) +
                     p.text(QStringLiteral(" de l’activité observée."), QStringLiteral(" of observed activity."));
    r.details << (move ? p.text(QStringLiteral("Le déplacement conserve la demande totale de l’agent."),
                                QStringLiteral("Moving keeps the agent’s total demand unchanged."))
                       : p.text(
                             QStringLiteral("Estimation au rythme actuel, si cette session cesse de consommer."),
                             QStringLiteral("Estimated at the current pace, if this session stops consuming quota.")));
    // The before and after lines are independent, so either one can appear alone.
    if (ahead(advice.wallBefore))
        r.details << p.text(QStringLiteral("Limite estimée actuelle : "), QStringLiteral("Current estimated limit: ")) +
                         NativeFormat::time(*advice.wallBefore, p.locale(), at);
    if (ahead(advice.wallAfter))
        r.details << p.text(QStringLiteral("Limite estimée ensuite : "),
                            QStringLiteral("Estimated limit afterwards: ")) +
                         NativeFormat::time(*advice.wallAfter, p.locale(), at);
    return r;
}

} // namespace ombrix
