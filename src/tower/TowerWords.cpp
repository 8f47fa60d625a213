/*
 * Composes the French or English texts about agent kinds: time phrases, state lines, the status
 * tooltip and toasts. `tooltip` calls `line` for each agent, `line` calls `state`, and `state` and
 * `toast` phrase any moment they mention through `when` or `lastsUntil`, both of which format with
 * NativeFormat::forecastTime. Tones are compared as plain strings: in `state` any tone other than
 * soon, out or unknown reads as available, and in `toast` any tone other than soon or out gives
 * the back toast.
 */
#include "tower/TowerWords.h"

#include "design/NativeFormat.h"
#include "design/Pixels.h"
#include "foundation/LocalZone.h"
#include "foundation/NumberConversion.h"
#include "watch/WaitingWords.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace ombrix {

namespace {

const QString kSeparator = QStringLiteral(" · ");

// Compares against the Latin-1 word without building a QString from it.
bool is(const QString& text, const char* word) { return text == QLatin1String(word); }

// The phrase for a known wall time, shared by the soon tone and by any calm tone that has a wall.
QString lastsUntil(double wallAt, bool french, const QString& locale, const QDateTime& now) {
    return (french ? QStringLiteral("tient jusqu’à ") : QStringLiteral("lasts until ")) +
           NativeFormat::forecastTime(wallAt, locale, now);
}

} // namespace

QString TowerWords::when(double at, bool french, const QString& locale, const QDateTime& now) {
    const QString forecast = NativeFormat::forecastTime(at, locale, now);
    // Calendar days in the local zone: a moment at 18:00 when `now` is 14:00 the same day gets "at
    // " in front; one on another day is left to the forecast alone.
    if (LocalZone::dayOf(at) == LocalZone::dayOf(double(now.toMSecsSinceEpoch())))
        return (french ? QStringLiteral("à ") : QStringLiteral("at ")) + forecast;
    return forecast;
}

QString TowerWords::state(const TowerAgent& agent, bool french, const QString& locale, const QDateTime& now) {
    QString text;
    // A soon kind without a wall time only warns of a low margin.
    if (is(agent.tone, "soon")) {
        text = agent.wallAt ? lastsUntil(*agent.wallAt, french, locale, now)
                            : (french ? QStringLiteral("marge réduite") : QStringLiteral("low margin"));
    } else if (is(agent.tone, "out")) {
        // An out kind names its return only when backAt is set.
        text = agent.backAt ? (french ? QStringLiteral("épuisé, revient ") : QStringLiteral("out, back ")) +
                                  when(*agent.backAt, french, locale, now)
                            : (french ? QStringLiteral("épuisé") : QStringLiteral("out"));
    } else if (is(agent.tone, "unknown")) {
        text = french ? QStringLiteral("mesure inconnue") : QStringLiteral("not measured");
    } else {
        // Any tone not matched above, including one spelled differently, reads as available, with
        // its wall when one is known.
        text = agent.wallAt ? lastsUntil(*agent.wallAt, french, locale, now)
                            : (french ? QStringLiteral("disponible") : QStringLiteral("available"));
    }
    // The session count follows the separator for any non-zero number of running sessions.
    if (agent.running != 0)
        text += kSeparator + NativeFormat::count(agent.running, QStringLiteral("session"), QStringLiteral("sessions"));
    return text;
}

QString TowerWords::line(const TowerAgent& agent, bool french, const QString& locale, const QDateTime& now) {
    return agent.label + kSeparator + state(agent, french, locale, now);
}

QString TowerWords::tooltip(const std::optional<TowerFrame>& frame, double now, bool french, const QString& locale) {
    // No frame, or a frame with no agents, gives the setup hint in place of any state line.
    if (!frame || frame->agents.isEmpty())
        return french ? QStringLiteral("Ajoutez un compte pour suivre vos agents.")
                      : QStringLiteral("Add an account to follow your agents.");
    // Only the moment counts: the words ask the zone for its day themselves.
    const QDateTime today = LocalZone::instantOf(now);
    QStringList lines;
    for (const auto& agent : frame->agents)
        lines << line(agent, french, locale, today);
    // Strictly older than freshMs: a frame taken at 1000 is old when `now` is 1000 + freshMs + 1,
    // not when it is exactly 1000 + freshMs.
    if (now - frame->at > TowerFrame::freshMs)
        lines << (french ? QStringLiteral("Lecture ancienne") : QStringLiteral("Old reading"));
    return lines.join(QLatin1Char('\n'));
}

Toast::Style TowerWords::toast(const TowerMoment& moment, bool gesture, bool french, const QString& locale,
                               const QDateTime& now) {
    Toast::Style style;
    if (is(moment.tone, "soon")) {
        // A soon moment without a time is told as a wall today.
        const QString day = moment.at ? when(*moment.at, french, locale, now)
                                      : (french ? QStringLiteral("aujourd’hui") : QStringLiteral("today"));
        style.title = (french ? QStringLiteral("Mur ") : QStringLiteral("Wall ")) + day;
        // With `gesture` the caption points to the menu's move; otherwise it says the forecast
        // holds at the current pace.
        style.caption =
            moment.label +
            (gesture ? (french ? QStringLiteral(" · un geste dans le menu") : QStringLiteral(" · one move in the menu"))
                     : (french ? QStringLiteral(", au rythme actuel") : QStringLiteral(", at the current pace")));
        style.sprite = Pixels::soon();
        style.spriteInk = Toast::soonInk();
    } else if (is(moment.tone, "out")) {
        style.title = moment.label + (french ? QStringLiteral(" épuisé") : QStringLiteral(" is out"));
        // Without a return time the caption says the return is unknown.
        style.caption = moment.at ? (french ? QStringLiteral("Revient ") : QStringLiteral("Back ")) +
                                        when(*moment.at, french, locale, now)
                                  : (french ? QStringLiteral("Retour inconnu") : QStringLiteral("Return unknown"));
        style.sprite = Pixels::out();
        style.spriteInk = Toast::outInk();
    } else {
        // Every tone other than soon and out gets the back toast, not only "back".
        style.title = moment.label + (french ? QStringLiteral(" revient") : QStringLiteral(" is back"));
        style.caption = french ? QStringLiteral("De nouveau disponible") : QStringLiteral("Available again");
        style.sprite = Pixels::calm();
        style.spriteInk = Toast::calmInk();
    }
    // Uppercased for the locale once composed, so a label inside the title is uppercased too.
    style.title = WaitingWords::upper(style.title, locale);
    return style;
}

Toast::Style TowerWords::notice(const QString& text, bool error, bool french, const QString& locale) {
    Toast::Style style;
    // Only the title and sprite depend on `error`; the caption is the notice text as given.
    if (error) {
        style.title = french ? QStringLiteral("Pas maintenant") : QStringLiteral("Not now");
        style.sprite = Pixels::out();
        style.spriteInk = Toast::outInk();
    } else {
        style.title = french ? QStringLiteral("C’est fait") : QStringLiteral("Done");
        style.sprite = Pixels::calm();
        style.spriteInk = Toast::calmInk();
    }
    style.title = WaitingWords::upper(style.title, locale);
    style.caption = text;
    return style;
}

} // namespace ombrix
