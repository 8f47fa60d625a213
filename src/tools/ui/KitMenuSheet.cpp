/*
 * Builds the gallery's menu sheet in three sections: a panel of real menu rows with one row
 * highlighted and a rule after it, the toasts drawn to images and shown trimmed, and a guide card.
 * The rows and toasts come from the static lists rows and toasts, worded in the sheet's language.
 * The toast renderer is a parameter, so a caller can put its own in place of Toast::render, which
 * the one-argument constructor passes. The built rows and toast pictures are kept in order and
 * answered by menuRows and toastPictures.
 */
#include "tools/ui/KitMenuSheet.h"

#include "design/OmbTokens.h"
#include "design/Pixels.h"
#include "design/ui/GuideCard.h"
#include "design/ui/KitEnvironment.h"
#include "tower/UpdateRowState.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace ombrix {

namespace {

namespace Space = OmbTokens::Space;

// Toasts are drawn at the same scale KitPicture divides their pixels by, so each shows at its size
// in points.
constexpr double kToastScale = KitPicture::kScale;
// The panel's inner margin above and below its rows, and the separator's room.
constexpr int kPanelPadding = 5;
// The rule line stops this far short of each side of the panel.
constexpr int kRuleInset = 10;
// Empty room above and below the rule's one-point line.
constexpr int kRuleRoom = 5;
// The panel's corners are two points tighter than a card's.
constexpr qreal kPanelRadius = OmbTokens::Radius::card - 2;

// Read at each paint, so the panel and rule follow the scheme their window was given.
OmbPalette menuSheetPalette(const QWidget* widget) { return OmbPalette::of(KitEnvironment::scheme(widget)); }

void paintPanel(QPainter& painter, const QRectF& bounds, const OmbPalette& palette, qreal radius) {
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal rim = OmbTokens::Material::pillRimWidth;
    QPainterPath shape;
    shape.addRoundedRect(bounds, radius, radius);
    painter.fillPath(shape, palette.card.color());
    QPainterPath border;
    // Stroked half a line inside the edge with the radius reduced by the same half, so the rim
    // lies within the fill.
    border.addRoundedRect(bounds.adjusted(rim / 2, rim / 2, -rim / 2, -rim / 2), radius - rim / 2, radius - rim / 2);
    painter.strokePath(border, QPen(palette.line.color(), rim));
}

// The menu's rows on a card of their own.
class Panel : public QWidget {
public:
    Panel() {
        auto* column = new QVBoxLayout(this);
        // Padding only above and below; the rows meet the panel's sides.
        column->setContentsMargins(0, kPanelPadding, 0, kPanelPadding);
        column->setSpacing(0);
        // As wide as a row, so the fixed-size rows fill it exactly.
        setFixedWidth(int(KitMenuRow::kWidth));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        paintPanel(painter, QRectF(rect()), menuSheetPalette(this), kPanelRadius);
    }
};

// A separator line between menu rows.
class Rule : public QWidget {
public:
    // One line plus its room on both sides: 1 + 2 × 5 = 11 points.
    Rule() { setFixedHeight(1 + 2 * kRuleRoom); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // With the 10-point inset and 5 points of room, the line runs from x = 10 to width − 10 at
        // y = 5.
        painter.fillRect(QRectF(kRuleInset, kRuleRoom, width() - 2 * kRuleInset, 1),
                         menuSheetPalette(this).line.color());
    }
};

// Only the title is set; every other field keeps its MenuRowContent default.
MenuRowContent plain(const QString& title) {
    MenuRowContent content;
    content.title = title;
    return content;
}

} // namespace

KitMenuRow::KitMenuRow(const Content& content, bool highlighted, QWidget* parent) : MenuRow(content, kWidth, parent) {
    setHighlighted(highlighted);
    // Fixed at the row width and the menu layout's row height, so the panel cannot resize it.
    setFixedSize(int(kWidth), int(MenuRowLayout::height));
}

// Four plain samples first (checked, with a detail, disabled, plain), then the update row in its
// four states: action, offer, busy and done.
QList<MenuRowContent> KitMenuSheet::rows(KitWords words) {
    MenuRowContent sound = plain(words(QStringLiteral("Son"), QStringLiteral("Sound")));
    sound.checked = true;
    MenuRowContent keep =
        plain(words(QStringLiteral("Garder les sessions en vie…"), QStringLiteral("Keep Sessions Alive…")));
    keep.detail = words(QStringLiteral("Éteint"), QStringLiteral("Off"));
    MenuRowContent refresh = plain(words(QStringLiteral("Actualiser"), QStringLiteral("Refresh")));
    refresh.enabled = false;
    const MenuRowContent open = plain(words(QStringLiteral("Ouvrir Ombrix"), QStringLiteral("Open Ombrix")));
    return {
        sound,
        keep,
        refresh,
        open,
        UpdateRowState::action(
            words(QStringLiteral("Rechercher les mises à jour…"), QStringLiteral("Check for Updates…")))
            .content(),
        UpdateRowState::offer(
            words(QStringLiteral("Mettre à jour vers Ombrix 2.2"), QStringLiteral("Update to Ombrix 2.2")))
            .content(),
        UpdateRowState::busyWith(
            words(QStringLiteral("Recherche des mises à jour…"), QStringLiteral("Checking for Updates…")))
            .content(),
        UpdateRowState::done(words(QStringLiteral("Ombrix est à jour"), QStringLiteral("Ombrix Is Up to Date")))
            .content(),
    };
}

// The three kinds: waiting with an Open action, calm and out with none.
QList<Toast::Style> KitMenuSheet::toasts(KitWords words) {
    return {
        {words(QStringLiteral("Claude attend"), QStringLiteral("Claude waits")),
         words(QStringLiteral("ombrix : une permission, il y a 4 min"),
               QStringLiteral("ombrix: a permission, 4 min ago")),
         Pixels::waiting(), Toast::soonInk(), words(QStringLiteral("Ouvrir"), QStringLiteral("Open"))},
        {words(QStringLiteral("Claude est de retour"), QStringLiteral("Claude is back")),
         words(QStringLiteral("2 comptes ont de la place"), QStringLiteral("2 accounts have room")), Pixels::calm(),
         Toast::calmInk(), std::nullopt},
        {words(QStringLiteral("Codex au mur"), QStringLiteral("Codex out")),
         words(QStringLiteral("Retour à 18:30"), QStringLiteral("Back at 6:30 PM")), Pixels::out(), Toast::outInk(),
         std::nullopt},
    };
}

KitMenuSheet::KitMenuSheet(KitWords words, QWidget* parent) : KitMenuSheet(words, &Toast::render, parent) {}

KitMenuSheet::KitMenuSheet(KitWords words, const ToastRender& render, QWidget* parent)
    : KitSheet(parent), words(words) {
    // The rows: three samples, the highlighted one, a separator, then the update row's four states.
    auto* panel = new Panel;
    const QList<MenuRowContent> contents = rows(words);
    // Index 3 is "Open Ombrix", the fourth row.
    constexpr int kHighlighted = 3;
    for (qsizetype at = 0; at < contents.size(); ++at) {
        // The rule goes in just before index 4, between the highlighted row and the update rows.
        if (at == kHighlighted + 1)
            panel->layout()->addWidget(new Rule);
        auto* row = new KitMenuRow(contents[at], at == kHighlighted);
        panel->layout()->addWidget(row);
        m_rows << row;
    }
    add(new KitSection(words(QStringLiteral("Le menu"), QStringLiteral("The menu")), {panel}));

    // Each toast keeps 4 points of its transparent margin above and below the pill, none at the left.
    const QMarginsF trim(Toast::margin, Toast::margin - Space::s4, 0, Toast::margin - Space::s4);
    QList<QWidget*> bubbles;
    for (const Toast::Style& style : toasts(words)) {
        const std::optional<QImage> image = render(style, kToastScale);
        // A toast that cannot be drawn is skipped, so the bubbles section can hold fewer than
        // three pictures.
        if (!image || image->isNull())
            continue;
        auto* picture = new KitPicture(*image, trim);
        bubbles << picture;
        m_toasts << picture;
    }
    // Bubbles are stacked 4 points apart, each at the leading edge.
    add(new KitSection(words(QStringLiteral("Les bulles"), QStringLiteral("Bubbles")),
                       {KitStack::column(bubbles, Space::s4)}));

    // The guide card gets the two lines of its guidance in the sheet's language.
    add(new KitSection(words(QStringLiteral("Le guide"), QStringLiteral("The guide")),
                       {new GuideCard(words(QStringLiteral("Activez Ombrix dans cette liste"),
                                            QStringLiteral("Turn Ombrix on in this list")),
                                      words(QStringLiteral("Absent ? Glissez Omb dans la liste."),
                                            QStringLiteral("Not in it? Drag Omb into the list.")))}));
}

} // namespace ombrix
