/*
 * Gives a usage window its display name, preferring its length in minutes over its reported name.
 * A known length becomes a week, whole-hour or minute label. Otherwise a few known names map to
 * fixed labels, and any other name is masked as it is.
 */
#include "accounts/records/AccountWindowView.h"

#include <cmath>

namespace ombrix {

namespace {

// Seven days in minutes: 7 × 24 × 60.
constexpr double kWeekMinutes = 10080;

// A whole number of minutes or hours as written in a window's name; the fraction is dropped.
QString whole(double value) { return QString::number(std::trunc(value), 'f', 0); }

} // namespace

QString AccountWindowView::displayName(const AccountsWording& w) const {
    if (durationMinutes) {
        const double minutes = *durationMinutes;
        // Any length of a week or more, such as 20160 minutes, reads as "This week".
        if (minutes >= kWeekMinutes)
            return w.text(QStringLiteral("Cette semaine"), QStringLiteral("This week"));
        // Example: 300 minutes is a whole multiple of 60 and gives "5-hour window"; 90 minutes
        // falls through to "90-minute window".
        if (minutes >= 60 && std::fmod(minutes, 60) == 0)
            return w.text(QStringLiteral("Fenêtre de ") + whole(minutes / 60) + QStringLiteral(" h"),
                          whole(minutes / 60) + QStringLiteral("-hour window"));
        // Lengths under an hour and fractional lengths land here, so 45.7 is truncated to
        // "45-minute window".
        return w.text(QStringLiteral("Fenêtre de ") + whole(minutes) + QStringLiteral(" min"),
                      whole(minutes) + QStringLiteral("-minute window"));
    }
    if (name == u"five_hour")
        return w.text(QStringLiteral("Fenêtre de 5 h"), QStringLiteral("5-hour window"));
    if (name == u"seven_day")
        return w.text(QStringLiteral("Cette semaine"), QStringLiteral("This week"));
    if (name == u"seven_day_opus")
        return w.text(QStringLiteral("Cette semaine · Opus"), QStringLiteral("This week · Opus"));
    if (name == u"seven_day_sonnet")
        return w.text(QStringLiteral("Cette semaine · Sonnet"), QStringLiteral("This week · Sonnet"));
    if (name == u"primary")
        return w.text(QStringLiteral("Fenêtre principale"), QStringLiteral("Primary window"));
    if (name == u"secondary")
        return w.text(QStringLiteral("Fenêtre secondaire"), QStringLiteral("Secondary window"));
    return w.shown(name);
}

} // namespace ombrix
