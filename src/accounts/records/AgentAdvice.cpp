/*
 * Reads one piece of the service's advice against the current screen. pairedSession finds the
 * running demand session it applies to, title words it, and gain decides what following it wins,
 * which gainLine and gainDetail put into words. A gain is read only while the glance is younger
 * than a fixed window, and a later time limit is preferred over the destination's headroom.
 */
#include "accounts/records/AgentAdvice.h"

#include <cmath>

namespace ombrix {

namespace {

// Thirty minutes in milliseconds; a glance this old or older yields no gain.
constexpr double kAdviceRecentReadingMs = 1'800'000;

bool finite(const std::optional<double>& value) { return value && std::isfinite(*value); }

} // namespace

std::optional<qsizetype> AgentAdvice::pairedSession(const QList<AccountDemandSessionView>& demand,
                                                    const std::optional<QString>& priorityProject) const {
    // Interrupting a turn of the priority project is never suggested; moving it is.
    if (verb != u"move" && priorityProject && *priorityProject == cwd)
        return std::nullopt;
    // The index stops at the first session whose control matches holder, rowId and name; sessions
    // without a control are skipped.
    qsizetype index = 0;
    for (; index < demand.size(); ++index) {
        const auto& control = demand[index].control;
        if (control && control->holder == holder && control->rowId == rowId && control->name == name)
            break;
    }
    if (index == demand.size())
        return std::nullopt;
    const auto& session = demand[index];
    if (!session.running || !session.launchedByOmbrix)
        return std::nullopt;
    if (verb == u"interrupt")
        return session.control->verbs.contains(QStringLiteral("interrupt")) ? std::optional(index) : std::nullopt;
    if (verb == u"move")
        return destination && session.hasTarget(destination->rowId) ? std::optional(index) : std::nullopt;
    return std::nullopt;
}

QString AgentAdvice::title(const AccountsWording& w) const {
    const QString folder = w.shown(lastPathComponent(cwd));
    if (verb == u"move") {
        const QString label = destination ? w.shown(destination->label) : QString();
        return w.text(QStringLiteral("Déplacer ") + folder + QStringLiteral(" vers ") + label,
                      QStringLiteral("Move ") + folder + QStringLiteral(" to ") + label);
    }
    return w.text(QStringLiteral("Interrompre le tour de ") + folder,
                  QStringLiteral("Interrupt the current turn in ") + folder);
}

AgentAdvice::Gain AgentAdvice::gain(double glanceAt, double now) const {
    const double age = now - glanceAt;
    // The negated form rejects a NaN age too, and a glance stamped in the future also gives no
    // gain.
    if (!(age >= 0 && age < kAdviceRecentReadingMs))
        return {};
    // Example: now 1000, wallBefore 5000 and wallAfter 9000 give a Time gain from 5000 until 9000.
    // A limit already passed, or a later limit that is not after it, falls through.
    if (finite(wallBefore) && finite(wallAfter) && now < *wallBefore && *wallBefore < *wallAfter)
        return {Gain::Kind::Time, *wallBefore, *wallAfter};
    if (verb == u"move" && destination) {
        const double share = destination->remainingShare;
        if (std::isfinite(share) && share > 0 && share <= 1)
            return {Gain::Kind::Headroom, 0, 0, share};
    }
    return {};
}

std::optional<QString> AgentAdvice::gainLine(double glanceAt, double now, const AccountsWording& w) const {
    const Gain found = gain(glanceAt, now);
    switch (found.kind) {
    case Gain::Kind::Time:
        // The limits go to duration as until and now, so it words the gap between them, 4000 ms in
        // the example above; without a formatter only the label shows.
        return w.text(QStringLiteral("Gain estimé : "), QStringLiteral("Estimated gain: ")) +
               (w.duration ? w.duration(found.until, found.from) : QString());
    case Gain::Kind::Headroom:
        return (w.percent ? w.percent(found.headroom) : QString()) +
               w.text(QStringLiteral(" de marge à destination"), QStringLiteral(" headroom at the destination"));
    case Gain::Kind::None:
        break;
    }
    return std::nullopt;
}

std::optional<QString> AgentAdvice::gainDetail(double glanceAt, double now, const AccountsWording& w) const {
    const Gain found = gain(glanceAt, now);
    if (found.kind != Gain::Kind::Time)
        return std::nullopt;
    return QStringLiteral("+") + (w.duration ? w.duration(found.until, found.from) : QString());
}

} // namespace ombrix
