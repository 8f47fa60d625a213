/*
 * Builds the gallery's steps sheet in two sections: sample checklist rows, with the failed row
 * alone in a card, then candy bars at each fixed share and at each held phase. Every row is made
 * through rowOf with an action that does nothing, so the sheet only shows the rows. Each bar line
 * pairs an expanding bar with a label held right-aligned in a column kLabelWidth points wide, so
 * labels of different lengths end at the same x. Each text is given to words as a French and an
 * English pair, and words.french also picks the locale of the percentages.
 */
#include "tools/ui/KitStepsSheet.h"

#include "design/Brand.h"
#include "design/NativeFormat.h"
#include "design/OmbTokens.h"
#include "design/ui/CandyBar.h"
#include "design/ui/StepRow.h"

namespace ombrix {

namespace {

namespace Space = OmbTokens::Space;

// Width in points of the label column in every bar line, shared so that all bars stop at the same
// x.
constexpr int kLabelWidth = 64;

struct ShownStep {
    QString symbol;
    QString title;
    QString why;
    StepStatus status = StepStatus::todo;
    bool next = true;
    std::optional<QString> button;
};

// The empty lambda is the row's action, so a shown button does nothing when clicked.
StepRow* rowOf(const ShownStep& step) {
    return new StepRow(step.symbol, step.title, step.why, step.status, step.next, step.button, [] {});
}

// A bar and its label, the label at the right of a fixed column so that the figures line up.
QWidget* barLine(CandyBar* bar, const QString& label, bool figures) {
    auto* text = new KitText(label, Brand::body(OmbTokens::TextSize::detail), &OmbPalette::text2);
    // Equal-width figures are asked only for percentages, so the digits of 2 % and 35 % line up in
    // the right-aligned column.
    text->setFigures(figures);
    text->setFrameWidth(kLabelWidth, Qt::AlignRight);
    // An expanding width lets the bar fill the part of the row that KitStack::row would otherwise
    // leave empty; the height stays the bar's own.
    bar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return KitStack::row({bar, text}, Space::s12);
}

} // namespace

const QList<double>& KitStepsSheet::shares() {
    // Drawn top to bottom in this order, from empty through a thin sliver to full.
    static const QList<double> all{0, 0.02, 0.35, 0.8, 1};
    return all;
}

const QList<double>& KitStepsSheet::phases() {
    // Each value is passed as the second CandyBar argument, with no share, to hold the shuttle at
    // that point.
    static const QList<double> all{0.1, 0.9};
    return all;
}

QString KitStepsSheet::sampleAccount() { return QStringLiteral("mika.varenne@example.org, Pro"); }

KitStepsSheet::KitStepsSheet(KitWords words, QWidget* parent) : KitSheet(parent), words(words) {
    const QList<ShownStep> steps{
        {QStringLiteral("person.crop.circle"), words(QStringLiteral("Compte Claude"), QStringLiteral("Claude account")),
         sampleAccount(), StepStatus::done, true, std::nullopt},
        {QStringLiteral("hammer"),
         words(QStringLiteral("Outils de cet ordinateur"), QStringLiteral("This computer’s tools")),
         words(QStringLiteral("Installation de git…"), QStringLiteral("Installing git…")), StepStatus::working, true,
         std::nullopt},
        {QStringLiteral("moon.stars"), words(QStringLiteral("Arrière-plan"), QStringLiteral("Background")),
         words(QStringLiteral("Pour garder vos sessions en vie."), QStringLiteral("To keep your sessions alive.")),
         StepStatus::todo, true, words(QStringLiteral("Activer"), QStringLiteral("Turn On"))},
        {QStringLiteral("iphone"), words(QStringLiteral("Téléphone"), QStringLiteral("Phone")),
         words(QStringLiteral("Pour suivre vos sessions de loin."),
               QStringLiteral("To follow your sessions from afar.")),
         StepStatus::todo, false, words(QStringLiteral("Relier"), QStringLiteral("Link"))},
    };
    QList<QWidget*> rows;
    for (const ShownStep& step : steps)
        rows << rowOf(step);
    // Built inline with the failed status and a retry button, then wrapped in a KitCard under the
    // column of the other rows.
    auto* failed =
        new KitCard(rowOf({QStringLiteral("terminal"), QStringLiteral("Codex"),
                           words(QStringLiteral("La connexion a échoué."), QStringLiteral("Signing in failed.")),
                           StepStatus::failed, true, words(QStringLiteral("Réessayer"), QStringLiteral("Try Again"))}));
    add(new KitSection(words(QStringLiteral("Les étapes"), QStringLiteral("Steps")),
                       {KitStack::column(rows, Space::s20), failed}));

    // The percentage locale follows the same flag that chooses the sheet's words, so a French
    // sheet shows French percentages.
    const QString locale = words.french ? QStringLiteral("fr") : QStringLiteral("en");
    QList<QWidget*> lines;
    for (const double share : shares())
        lines << barLine(new CandyBar(share), NativeFormat::percent(share, locale), true);
    // Busy bars carry a word rather than figures, so equal-width figures are turned off.
    for (const double phase : phases())
        lines << barLine(new CandyBar(std::nullopt, phase), words(QStringLiteral("en cours"), QStringLiteral("busy")),
                         false);
    add(new KitSection(words(QStringLiteral("La progression"), QStringLiteral("Progress")),
                       {KitStack::column(lines, Space::s12)}));
}

} // namespace ombrix
