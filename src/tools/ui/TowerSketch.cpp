/*
 * Paints a QMenu as a still picture of a desktop menu: a paper background, a shadowed rounded
 * panel and one row per action. layout() reads each action's kind and whether any has an image,
 * and layOut stacks the rows from the panel's top. paintEvent walks the actions and rows together
 * and sends each to paintSeparator, paintView, which renders the action's own widget in place, or
 * paintPlain, which draws the check, image, title, shortcut and chevron. dress gives the menu the
 * palette and scheme that the sketch later reads back from it, always from the Active group.
 */
#include "tools/ui/TowerSketch.h"

#include "design/DropShadow.h"
#include "design/OmbPalette.h"
#include "design/OmbTokens.h"
#include "design/SymbolIcons.h"
#include "design/ui/KitEnvironment.h"
#include "tower/TowerMenu.h"

#include <QAction>
#include <QApplication>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QIcon>
#include <QKeySequence>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QWidgetAction>

#include <algorithm>
#include <cmath>

namespace ombrix {

namespace {

using namespace OmbTokens;

// The desktop menu's measures that the sketch imitates.
constexpr qreal kPadding = Space::s16;
// Together with kPadding, the first row starts at 16 + 5 = 21.
constexpr qreal kPanelInset = 5;      // above the first entry and below the last
constexpr qreal kSeparatorInset = 14; // a separator's line keeps this far from the panel's sides
// A separator's band is 5 + 1 + 5 = 11 tall.
constexpr qreal kSeparatorMargin = 5; // above and below a separator's line
constexpr qreal kSeparatorLine = 1;
// Reserved at each plain row's left, whether or not the entry is checked.
constexpr qreal kCheckColumn = 22;
constexpr qreal kImageGap = 2; // after the image, before the title
// Room kept between the panel's right edge and the chevron or shortcut.
constexpr qreal kTrailing = 14;
// The least room kept between the title and what stands at its right.
constexpr qreal kLeastGap = Space::s8; // between the title and what stands at the right
constexpr qreal kChevronSize = 10;
// Half of this insets the rim so its stroke lies inside the panel.
constexpr qreal kBorderWidth = 0.5;
constexpr qreal kShadowRadius = 10;
constexpr QPointF kShadowOffset{0, 4};
constexpr float kShadowAlpha = 0.18f;
constexpr float kBorderAlpha = 0.12f;
constexpr float kSeparatorAlpha = 0.1f;
// The desktop's secondary and tertiary label colours: the text colour, fainter, as the menu's own rows draw them.
constexpr float kSecondaryAlpha = 0.55f;
// Also the fade for disabled entries.
constexpr float kTertiaryAlpha = 0.3f;

const QString kCheckMark = QStringLiteral("\u2713");
const QString kChevron = QStringLiteral("chevron.right");

// Multiplies the colour's own alpha: 0.55 of an opaque colour gives 0.55, and 0.55 of a colour
// already at 0.3 gives 0.165.
QColor faded(QColor color, float alpha) {
    color.setAlphaF(color.alphaF() * alpha);
    return color;
}

// The pixel size is truncated to a whole number.
QFont systemFont(qreal size, QFont::Weight weight = QFont::Normal) {
    QFont font = QGuiApplication::font();
    font.setPixelSize(int(size));
    font.setWeight(weight);
    return font;
}

// Only a QWidgetAction carries a widget; any other action gives null.
QWidget* viewOf(const QAction* action) {
    const auto* holder = qobject_cast<const QWidgetAction*>(action);
    return holder ? holder->defaultWidget() : nullptr;
}

} // namespace

TowerSketch::TowerSketch(QMenu* menu, QWidget* parent) : QWidget(parent), m_menu(menu) {}

TowerSketch::~TowerSketch() = default;

// The width is clamped between kNarrowest and kWidest. Each row takes its height from its kind,
// but the panel's height comes from TowerMenu::height over the counts of separators and other
// rows, so it matches the height drawMenu reports rather than the sum of the rows.
TowerSketch::Layout TowerSketch::layOut(const QList<Kind>& kinds, bool anyImage, qreal minimumWidth) {
    Layout layout;
    layout.imageColumn = anyImage ? kImageColumn : 0;
    const qreal width = std::clamp(minimumWidth, kNarrowest, kWidest);
    int separators = 0;
    qreal y = kPadding + kPanelInset;
    for (const Kind kind : kinds) {
        switch (kind) {
        case Kind::separator: {
            const qreal band = kSeparatorMargin * 2 + kSeparatorLine;
            layout.rows << QRectF(kPadding, y, width, band);
            y += band;
            ++separators;
            break;
        }
        case Kind::view:
            // A row view stands beside the image column, never under it.
            layout.rows << QRectF(kPadding + layout.imageColumn, y, width - layout.imageColumn, kRowHeight);
            y += kRowHeight;
            break;
        case Kind::plain:
            layout.rows << QRectF(kPadding, y, width, kRowHeight);
            y += kRowHeight;
            break;
        }
    }
    layout.panel = QRectF(kPadding, kPadding, width, TowerMenu::height(separators, int(kinds.size()) - separators));
    return layout;
}

// Separators come first; an action carrying a widget is a view row, and anything else is plain.
TowerSketch::Kind TowerSketch::kindOf(const QAction* action) {
    if (action->isSeparator())
        return Kind::separator;
    return viewOf(action) ? Kind::view : Kind::plain;
}

// The mark appears only on a checkable action that is checked.
QString TowerSketch::checkText(const QAction* action) {
    return action->isCheckable() && action->isChecked() ? kCheckMark : QString();
}

QString TowerSketch::keyText(const QAction* action) {
    // The desktop's own writing of the shortcut: "Ctrl+Q".
    return action->shortcut().toString(QKeySequence::NativeText);
}

// Starts from the application's palette for a menu; window, base and button take the card colour
// in every group, and the three text roles take the text colour.
void TowerSketch::dress(QMenu* menu, ColorScheme scheme) {
    const OmbPalette tokens = OmbPalette::of(scheme);
    QPalette palette = QApplication::palette(menu);
    const QColor text = tokens.text.color();
    for (const auto role : {QPalette::Window, QPalette::Base, QPalette::Button})
        palette.setColor(role, tokens.card.color());
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(role, text);
    palette.setColor(QPalette::Highlight, tokens.accent.color());
    palette.setColor(QPalette::HighlightedText, tokens.card.color());
    // Runs after the colours for every group above, so the disabled text keeps its 30% fade.
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, faded(text, kTertiaryAlpha));
    menu->setPalette(palette);
    // Records the scheme on the menu, where KitEnvironment::scheme can read it back.
    KitEnvironment::setScheme(menu, scheme);
}

// With no menu there are no rows, and a minimum width of 0 is clamped to kNarrowest.
TowerSketch::Layout TowerSketch::layout() const {
    QList<Kind> kinds;
    bool anyImage = false;
    if (m_menu) {
        for (const QAction* action : m_menu->actions()) {
            kinds << kindOf(action);
            anyImage = anyImage || !action->icon().isNull();
        }
    }
    return layOut(kinds, anyImage, m_menu ? m_menu->minimumWidth() : 0);
}

// The panel plus the padding on its right and below, rounded up: a panel from 16 to 316 gives a
// width of 332.
QSize TowerSketch::sizeHint() const {
    const QRectF panel = layout().panel;
    return QSize(int(std::ceil(panel.right() + kPadding)), int(std::ceil(panel.bottom() + kPadding)));
}

void TowerSketch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const OmbPalette tokens = OmbPalette::of(KitEnvironment::scheme(this));
    // The paper is filled before the null check, so a sketch without a menu still shows its
    // background.
    painter.fillRect(rect(), tokens.paper.color());
    if (!m_menu)
        return;

    const Layout at = layout();
    const QPalette& colours = m_menu->palette();
    const QColor text = colours.color(QPalette::Active, QPalette::WindowText);

    QPainterPath shape;
    shape.addRoundedRect(at.panel, Radius::card, Radius::card);
    // The shadow goes first, so the panel's fill covers it inside the shape.
    DropShadow::draw(painter, shape, QColor::fromRgbF(0, 0, 0, kShadowAlpha), kShadowRadius, kShadowOffset);
    painter.fillPath(shape, colours.color(QPalette::Active, QPalette::Window));
    QPainterPath rim;
    // With a 0.5 stroke, the rim sits 0.25 inside the panel and its radius shrinks by as much, so
    // the line stays within the fill.
    const qreal inset = kBorderWidth / 2;
    const qreal radius = Radius::card - inset;
    rim.addRoundedRect(at.panel.adjusted(inset, inset, -inset, -inset), radius, radius);
    painter.strokePath(rim, QPen(faded(text, kBorderAlpha), kBorderWidth));

    const QList<QAction*> actions = m_menu->actions();
    // Stops at the shorter of the actions and the laid-out rows.
    for (int i = 0; i < actions.size() && i < at.rows.size(); ++i) {
        switch (kindOf(actions[i])) {
        case Kind::separator:
            paintSeparator(painter, at.rows[i], text);
            break;
        case Kind::view:
            paintView(painter, actions[i], at.rows[i]);
            break;
        case Kind::plain:
            paintPlain(painter, actions[i], at.rows[i], at.imageColumn);
            break;
        }
    }
}

void TowerSketch::paintSeparator(QPainter& painter, const QRectF& band, const QColor& text) const {
    const QRectF line(band.left() + kSeparatorInset, band.top() + kSeparatorMargin, band.width() - 2 * kSeparatorInset,
                      kSeparatorLine);
    painter.fillRect(line, faded(text, kSeparatorAlpha));
}

void TowerSketch::paintView(QPainter& painter, QAction* action, const QRectF& frame) const {
    QWidget* view = viewOf(action);
    // The row view stays where it lives, in the menu: it takes the sketch's row width and draws itself there,
    // centred in the row at the height it keeps.
    const int width = int(frame.width());
    // Only the width follows the row; the view keeps its own height.
    if (view->width() != width)
        view->resize(width, view->height());
    // Centred in the row: a view 4 shorter than the row starts 2 below the row's top.
    const QPoint at(int(frame.left()), int(frame.top() + (frame.height() - view->height()) / 2));
    // Only DrawChildren is passed, so the view's own window background is not painted over the
    // panel.
    view->render(&painter, at, QRegion(), QWidget::DrawChildren);
}

void TowerSketch::paintPlain(QPainter& painter, QAction* action, const QRectF& frame, qreal imageColumn) const {
    const QPalette& colours = m_menu->palette();
    const QColor primary = colours.color(QPalette::Active, QPalette::WindowText);
    // A disabled entry's ink is the text colour at 30%; the shortcut and chevron take 55% of that
    // ink.
    const QColor ink = action->isEnabled() ? primary : faded(primary, kTertiaryAlpha);
    const QColor secondary = faded(ink, kSecondaryAlpha);
    qreal x = frame.left();

    painter.save();
    const QString check = checkText(action);
    if (!check.isEmpty()) {
        painter.setFont(systemFont(TextSize::detail, QFont::DemiBold));
        painter.setPen(ink);
        painter.drawText(QRectF(x, frame.top(), kCheckColumn, frame.height()), Qt::AlignCenter, check);
    }
    // The check column is skipped whether or not a mark was drawn, so titles line up.
    x += kCheckColumn;

    if (const QIcon icon = action->icon(); !icon.isNull() && imageColumn > 0) {
        // The image at its own size, its pixels kept sharp as in the menu.
        const QSize natural = icon.availableSizes().value(0, QSize(int(imageColumn), int(imageColumn)));
        const QPixmap pixmap = icon.pixmap(natural, painter.device()->devicePixelRatioF());
        // Never drawn larger than the image column or the row's height.
        const QSizeF shown = pixmap.deviceIndependentSize().boundedTo(QSizeF(imageColumn, frame.height()));
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.drawPixmap(QRectF(QPointF(x, frame.center().y() - shown.height() / 2), shown), pixmap,
                           QRectF(pixmap.rect()));
    }
    // With no image in the whole menu the column is 0 and only the gap is added.
    x += imageColumn + kImageGap;

    qreal right = frame.right() - kTrailing;
    if (action->menu()) {
        const QRectF box(right - kChevronSize, frame.center().y() - kChevronSize / 2, kChevronSize, kChevronSize);
        SymbolIcons::paint(painter, box, kChevron, secondary, SymbolIcons::Weight::semibold);
        // The chevron, when present, moves the right limit to its left edge, and the shortcut then
        // sits against it.
        right = box.left();
    }
    const QString key = keyText(action);
    if (!key.isEmpty()) {
        const QFont font = systemFont(TextSize::detail);
        const qreal width = QFontMetricsF(font).horizontalAdvance(key);
        painter.setFont(font);
        painter.setPen(secondary);
        painter.drawText(QRectF(right - width, frame.top(), width, frame.height()),
                         Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, key);
        right -= width;
    }

    const QFont font = systemFont(TextSize::control);
    // The title's room is clamped at zero when the shortcut and chevron leave none.
    const qreal room = std::max<qreal>(0, right - kLeastGap - x);
    // The entry's text as the menu shows it: "&&" stands for one ampersand there.
    const QString title = action->text().replace(QStringLiteral("&&"), QStringLiteral("&"));
    painter.setFont(font);
    painter.setPen(ink);
    painter.drawText(QRectF(x, frame.top(), room, frame.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     QFontMetricsF(font).elidedText(title, Qt::ElideRight, room));
    painter.restore();
}

} // namespace ombrix
