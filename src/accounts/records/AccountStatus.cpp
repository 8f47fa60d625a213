/*
 * Renders an account status reading as a bilingual caption, with a shared helper for counted
 * nouns. caption switches on the rule and reads backAt only for Back and sessions only for
 * Sessions; every other rule ignores both fields.
 */
#include "accounts/records/AccountStatus.h"

namespace ombrix {

// Example: 1 gives "1 session", 0 gives "0 sessions", and a negative count also takes the plural.
QString countText(qint64 count, const QString& singular, const QString& plural) {
    return QString::number(count) + u' ' + (count == 1 ? singular : plural);
}

QString AccountStatus::caption(const AccountsWording& w) const {
    switch (rule) {
    case Rule::Reading:
        return w.text(QStringLiteral("Lecture en cours"), QStringLiteral("Reading"));
    case Rule::ReadingFailed:
        return w.text(QStringLiteral("Lecture échouée"), QStringLiteral("Reading failed"));
    case Rule::SignInNeeded:
        return w.text(QStringLiteral("Connexion nécessaire"), QStringLiteral("Sign-in needed"));
    case Rule::AgentNotInstalled:
        return w.text(QStringLiteral("Agent non installé"), QStringLiteral("Agent not installed"));
    case Rule::CouldNotRead:
        return w.text(QStringLiteral("Lecture impossible"), QStringLiteral("Could not read"));
    case Rule::OlderReading:
        return w.text(QStringLiteral("Lecture ancienne"), QStringLiteral("Older reading"));
    case Rule::Back:
        // Without a time formatter in the wording, only the "Back: " prefix is returned.
        return w.text(QStringLiteral("Retour : "), QStringLiteral("Back: ")) + (w.time ? w.time(backAt) : QString());
    case Rule::ResetUnknown:
        return w.text(QStringLiteral("Retour inconnu"), QStringLiteral("Reset unknown"));
    case Rule::Sessions:
        // The same words in both languages.
        return countText(sessions, QStringLiteral("session"), QStringLiteral("sessions"));
    case Rule::Available:
        return w.text(QStringLiteral("Disponible"), QStringLiteral("Available"));
    case Rule::NotMeasured:
        // NotMeasured breaks out to the shared return below, which also covers any rule value
        // outside the listed cases.
        break;
    }
    return w.text(QStringLiteral("Non mesuré"), QStringLiteral("Not measured"));
}

} // namespace ombrix
