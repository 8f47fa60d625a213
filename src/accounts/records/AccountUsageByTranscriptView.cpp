/*
 * Builds the flat, ordered list of styled lines for a usage reading's measurement details.
 * usageDetails appends plain text lines and, through addShares, a titled block of share lines for
 * the recent projects and another for the recent models. Formatting goes through the wording's
 * optional time, number and percent callbacks, with a fallback when each is unset.
 */
#include "accounts/records/AccountUsageByTranscriptView.h"

#include <algorithm>

namespace ombrix {

namespace {

// Without a formatter the value is written with no decimals, so 1234.6 becomes "1235".
QString written(const std::function<QString(double)>& format, double value) {
    return format ? format(value) : QString::number(value, 'f', 0);
}

void addShares(QList<AccountUsageLine>& lines, const QString& title, const QList<AccountUsageAttributionEntry>& entries,
               bool projects, const AccountsWording& w) {
    // An empty list adds nothing, not even its title, so that block is absent from the details.
    if (entries.isEmpty())
        return;
    lines.push_back({AccountUsageLine::Style::Title, title, {}, 0});
    for (const auto& entry : entries) {
        // Project keys are cut to their last path component before masking; model keys are masked
        // whole.
        const QString name = w.shown(projects ? lastPathComponent(entry.key) : entry.key);
        // The percentage text caps the share at 1, so 1.3 is formatted as 1, while the raw 1.3 is
        // kept in the line's share field. Without a percent formatter the text is empty.
        const QString percent = w.percent ? w.percent(std::min(entry.share, 1.0)) : QString();
        lines.push_back({AccountUsageLine::Style::Share, name, percent, entry.share});
    }
}

} // namespace

QList<AccountUsageLine> usageDetails(const AccountUsageByTranscriptView* usage, const AccountsWording& w) {
    using Style = AccountUsageLine::Style;
    QList<AccountUsageLine> lines;
    auto line = [&](const QString& text) { lines.push_back({Style::Text, text, {}, 0}); };
    if (!usage) {
        line(w.text(QStringLiteral("Mesure ou attribution de l’activité indisponible."),
                    QStringLiteral("Activity measurement or attribution unavailable.")));
        return lines;
    }
    // Any coverage other than "complete" or "partial" reads as unavailable.
    if (usage->coverage == u"complete")
        line(w.text(QStringLiteral("Couverture complète"), QStringLiteral("Complete coverage")));
    else if (usage->coverage == u"partial")
        line(w.text(QStringLiteral("Couverture partielle"), QStringLiteral("Partial coverage")));
    else
        line(w.text(QStringLiteral("Couverture indisponible"), QStringLiteral("Coverage unavailable")));
    // The two attribution lines are separate checks; any other attribution value adds no line.
    if (usage->attribution == u"unknown")
        line(w.text(QStringLiteral("L’activité ne peut pas être attribuée à un seul compte."),
                    QStringLiteral("Activity cannot be attributed to a single account.")));
    if (usage->attribution == u"folder")
        line(w.text(QStringLiteral("Mesure rattachée au dossier du compte."),
                    QStringLiteral("Measurements belong to the account folder.")));
    line(w.text(QStringLiteral("Lecture : "), QStringLiteral("Read: ")) + written(w.time, usage->at));
    line(w.text(QStringLiteral("5 min : "), QStringLiteral("5 min: ")) + written(w.number, usage->tokensPerMinute5m) +
         w.text(QStringLiteral(" jetons/min"), QStringLiteral(" tokens/min")));
    line(w.text(QStringLiteral("15 min : "), QStringLiteral("15 min: ")) +
         written(w.number, usage->tokensPerMinute15m) +
         w.text(QStringLiteral(" jetons/min"), QStringLiteral(" tokens/min")));
    addShares(lines, w.text(QStringLiteral("Projets · 15 min"), QStringLiteral("Projects · 15 min")),
              usage->recent.byProject, true, w);
    addShares(lines, w.text(QStringLiteral("Modèles · 15 min"), QStringLiteral("Models · 15 min")),
              usage->recent.byModel, false, w);
    if (usage->window)
        line(w.text(QStringLiteral("Fenêtre observée depuis "), QStringLiteral("Window observed since ")) +
             written(w.time, usage->window->since));
    else
        line(w.text(QStringLiteral("Fenêtre de quota inconnue"), QStringLiteral("Quota window unknown")));
    // Days come from lastDays, so there are at most seven lines, in daily's stored order.
    for (const auto& day : usage->lastDays())
        line(day.date + QStringLiteral(" · ") + written(w.number, day.tokens) +
             w.text(QStringLiteral(" jetons"), QStringLiteral(" tokens")));
    return lines;
}

} // namespace ombrix
