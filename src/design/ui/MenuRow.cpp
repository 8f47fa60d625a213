/*
 * A custom-drawn menu row with a title, an optional detail, a check mark, an accessory (spinner,
 * done mark or dot) and a gauge, which a menu hosts through a QAction. Geometry comes from
 * MenuRowLayout, which works with a lower-left origin; `frames()` feeds it the row's size and
 * measured text sizes, then flips every result to Qt's top-left origin for painting. `restyle()`
 * is the common path after a content, highlight or item change: it copies the content to the
 * QAction, refreshes the accessible name, starts or stops the spinner timer and schedules a
 * repaint. An accessibility factory, installed once, gives rows an interface reporting their role,
 * checked and enabled state and a press action.
 */
#include "design/ui/MenuRow.h"

#include "design/OmbTokens.h"
#include "design/Pixels.h"
#include "design/SymbolIcons.h"
#include "design/ui/KitEnvironment.h"

#include <QAccessibleWidget>
#include <QAction>
#include <QCursor>
#include <QEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <cmath>

namespace ombrix {

namespace {

const QString kCheckmark = QStringLiteral("checkmark");
constexpr qreal kCheckSize = 13;
// The system's secondary and tertiary label colours: the text colour, fainter.
constexpr qreal kSecondaryAlpha = 0.55;
constexpr qreal kTertiaryAlpha = 0.3;
// Alpha applied to the highlighted-text colour for a gauge track on a selected row.
constexpr qreal kSelectedTrackAlpha = 0.3;

QColor withAlpha(QColor color, qreal alpha) {
    // Scales the colour's own alpha rather than replacing it: 0.5 times 0.55 gives 0.275.
    color.setAlphaF(float(color.alphaF() * alpha));
    return color;
}

// Qt's coordinates from the layout's, whose origin is at the lower left.
QRectF flipped(const QRectF& rect, qreal height) {
    // Example: in a row 22 high, a rect at y 2 and 16 high has its top at 22 - 2 - 16 = 4.
    return QRectF(rect.x(), height - rect.y() - rect.height(), rect.width(), rect.height());
}

std::optional<QRectF> flipped(const std::optional<QRectF>& rect, qreal height) {
    // A frame the layout left empty stays empty.
    if (!rect)
        return std::nullopt;
    return flipped(*rect, height);
}

class MenuRowAccessible : public QAccessibleWidget {
public:
    // The role is read again by `role()`, so a row that becomes a header reports the new role.
    explicit MenuRowAccessible(MenuRow* row) : QAccessibleWidget(row, row->accessibilityRole()) {}

    MenuRow* row() const { return static_cast<MenuRow*>(widget()); }
    QAccessible::Role role() const override { return row()->accessibilityRole(); }
    QString text(QAccessible::Text t) const override {
        return t == QAccessible::Name ? row()->accessibilityLabel() : QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.disabled = !row()->content().enabled;
        // Every row reports itself as checkable, with its checked state taken from the content.
        state.checkable = true;
        state.checked = row()->content().checked;
        return state;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override {
        // Press is the only action; any other name is ignored.
        if (name == pressAction())
            row()->accessibilityPerformPress();
    }
};

QAccessibleInterface* accessibleRow(const QString& className, QObject* object) {
    // Matches the meta-object class name, namespace included; any other object gets nullptr so
    // other factories can answer.
    if (className == QLatin1String("ombrix::MenuRow") && object && object->isWidgetType())
        return new MenuRowAccessible(static_cast<MenuRow*>(object));
    return nullptr;
}

} // namespace

const std::optional<MenuRowLayout::Measured>& MenuRow::measured() {
    // A function-local static, so the returned reference stays valid after the call.
    static const std::optional<MenuRowLayout::Measured> none;
    return none;
}

void MenuRow::setTitleX(std::optional<qreal> x) {
    // An unchanged value returns early and skips a repaint.
    if (x == m_titleX)
        return;
    m_titleX = x;
    update();
}

MenuRow::MenuRow(Content content, qreal width, QWidget* parent)
    : QWidget(parent), m_content(std::move(content)), m_initialWidth(width) {
    // The lambda runs once, on the first row ever built, so the factory is installed only once.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(accessibleRow);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(int(MenuRowLayout::height));
    // The row starts at the given width; later, the size hint keeps that width for the layout.
    resize(int(std::ceil(width)), int(MenuRowLayout::height));
    // Hover attribute, so the widget receives hover events.
    setAttribute(Qt::WA_Hover);
    // The pointer's moves reach the menu through the row (a row takes none): the menu then follows the pointer over
    // rows as over its own items, and highlights the row under it. Without tracking, Qt drops them at the row.
    setMouseTracking(true);
    setFont(MenuRowLayout::menuFont());
    m_spinner = new QTimer(this);
    m_spinner->setInterval(SpinnerFace::kTickMs);
    connect(m_spinner, &QTimer::timeout, this, [this] {
        // Each tick advances the spinner one face and repaints.
        m_spinnerFace = m_spinnerFace.next();
        update();
    });
    // Applies the initial content to the accessible name, the spinner and any item.
    restyle();
}

MenuRow::~MenuRow() = default;

QSize MenuRow::sizeHint() const { return {int(std::ceil(m_initialWidth)), int(MenuRowLayout::height)}; }

void MenuRow::setContent(const Content& content) {
    // Equal content is ignored, avoiding a restyle and a repaint.
    if (content == m_content)
        return;
    m_content = content;
    restyle();
}

void MenuRow::reload() {
    // Without a content source, reload does nothing.
    if (m_source)
        setContent(m_source());
}

void MenuRow::setHighlighted(bool highlighted) {
    if (highlighted == m_highlighted)
        return;
    m_highlighted = highlighted;
    restyle();
}

void MenuRow::setWidthHint(qreal width) {
    if (width == m_initialWidth)
        return;
    m_initialWidth = width;
    // Tells the layout the size hint changed so it asks again.
    updateGeometry();
}

void MenuRow::setMenuItem(QAction* item) {
    m_item = item;
    restyle();
}

// A header or a disabled row never shows the selection, even when highlighted.
bool MenuRow::selectionShown() const { return m_highlighted && m_content.enabled && !m_content.header; }

void MenuRow::restyle() {
    ++m_restyles;
    spin();
    if (m_item) {
        m_item->setText(m_content.title);
        // The item is always checkable, so its checked state mirrors the content's.
        m_item->setCheckable(true);
        m_item->setChecked(m_content.checked);
    }
    setAccessibleName(accessibilityLabel());
    // The name-change event is sent only when an accessibility client is active.
    if (QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
    updateGeometry();
    update();
}

// The spinner turns only while it can be seen.
void MenuRow::spin() {
    // Runs only for a spinner accessory on a visible row; any other case stops the timer.
    if (m_content.accessory == Accessory::spinner && isVisible()) {
        if (!m_spinner->isActive())
            m_spinner->start();
    } else {
        m_spinner->stop();
    }
}

void MenuRow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    spin();
}

void MenuRow::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // After the base handler the row is no longer visible, so `spin` stops the timer.
    spin();
}

QString MenuRow::accessibilityLabel() const {
    // Title and detail are joined with a comma: "Wi-Fi" with the detail "On" reads "Wi-Fi, On".
    if (m_content.detail)
        return m_content.title + QStringLiteral(", ") + *m_content.detail;
    return m_content.title;
}

QAccessible::Role MenuRow::accessibilityRole() const {
    return m_content.header ? QAccessible::StaticText : QAccessible::MenuItem;
}

bool MenuRow::accessibilityPerformPress() {
    // Returns false only when the row cannot be clicked; a clickable row without a handler still
    // reports the press as done.
    if (!clickable())
        return false;
    if (m_onClick)
        m_onClick();
    return true;
}

void MenuRow::click() {
    // A click on a row that cannot be clicked is silently ignored.
    if (clickable() && m_onClick)
        m_onClick();
}

void MenuRow::mousePressEvent(QMouseEvent* event) {
    // The press belongs to the row: the menu must not act on it.
    event->accept();
}

void MenuRow::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    // Left and right releases both click; other buttons are accepted but do nothing.
    if (event->button() == Qt::LeftButton || event->button() == Qt::RightButton)
        click();
}

void MenuRow::changeEvent(QEvent* event) {
    // The row repaints on palette and font changes, since its colours and fonts are read while
    // painting.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange)
        update();
    QWidget::changeEvent(event);
}

bool MenuRow::underPointer() const {
    if (!isVisible())
        return false;
    // Maps the global cursor position into the row; a hidden row is never under the pointer.
    return rect().contains(mapFromGlobal(QCursor::pos()));
}

MenuRow::Measures MenuRow::measures() const {
    const QRectF label = frames().title;
    const QWidget* top = window();
    // The title's position in the window: its own frame if the row is the window, otherwise the
    // row's offset in the window plus the frame.
    const QPointF inWindow = top == this ? label.topLeft() : QPointF(mapTo(top, QPoint(0, 0))) + label.topLeft();
    Measures measures;
    measures.x = inWindow.x();
    measures.height = height();
    // Without a measured title x, menuX and menuHeight keep their defaults.
    if (m_titleX) {
        measures.menuX = *m_titleX;
        measures.menuHeight = height();
    }
    return measures;
}

QFont MenuRow::detailFont() const {
    QFont font = MenuRowLayout::menuFont();
    // A header's detail uses the smaller note size; other rows keep the menu font.
    if (m_content.header)
        font.setPixelSize(int(OmbTokens::TextSize::note));
    return font;
}

MenuRowLayout::Frames MenuRow::frames() const {
    MenuRowLayout::Input input;
    input.size = QSizeF(QWidget::width(), height());
    input.content = m_content;
    const Brand::Title pixel = pixelTitle(m_content.title);
    // Headers measure with the pixel title's font, other rows with the menu font, rounded up to
    // whole points.
    input.labelHeight = std::ceil(QFontMetricsF(m_content.header ? pixel.font : MenuRowLayout::menuFont()).height());
    // A known title x pins the title there, centred vertically: in a row 22 high with a label 16
    // high, its y is 3.
    if (m_titleX)
        input.measured =
            MenuRowLayout::Measured{*m_titleX, (input.size.height() - input.labelHeight) * 0.5, input.labelHeight};
    if (m_content.detail) {
        const QFontMetricsF metrics(detailFont());
        input.detailSize = QSizeF(metrics.horizontalAdvance(*m_content.detail), metrics.height());
    }
    // Without the checkmark symbol, checkSize stays at its default.
    if (SymbolIcons::icon(kCheckmark))
        input.checkSize = QSizeF(kCheckSize, kCheckSize);
    MenuRowLayout::Frames frames = MenuRowLayout::layOut(input);
    const qreal h = input.size.height();
    // Every frame is flipped back from the layout's lower-left origin to the row's top-left.
    frames.selection = flipped(frames.selection, h);
    frames.title = flipped(frames.title, h);
    frames.detail = flipped(frames.detail, h);
    frames.accessory = flipped(frames.accessory, h);
    frames.track = flipped(frames.track, h);
    frames.fill = flipped(frames.fill, h);
    frames.check = flipped(frames.check, h);
    return frames;
}

QColor MenuRow::titleColor() const {
    const QColor text = palette().color(QPalette::WindowText);
    // Headers use the secondary alpha, disabled rows the tertiary, and a selected row the
    // highlighted-text colour.
    if (m_content.header)
        return withAlpha(text, kSecondaryAlpha);
    if (!m_content.enabled)
        return withAlpha(text, kTertiaryAlpha);
    return selectionShown() ? palette().color(QPalette::HighlightedText) : text;
}

QColor MenuRow::detailColor() const {
    if (selectionShown())
        return palette().color(QPalette::HighlightedText);
    return withAlpha(palette().color(QPalette::WindowText), kSecondaryAlpha);
}

void MenuRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const MenuRowLayout::Frames at = frames();
    const bool selected = selectionShown();
    const QColor selectedText = palette().color(QPalette::HighlightedText);
    const OmbPalette tokens = OmbPalette::of(KitEnvironment::scheme(this));

    // The selection is painted first, so everything else lies over it.
    if (selected) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette().color(QPalette::Highlight));
        painter.drawRoundedRect(at.selection, MenuRowLayout::selectionRadius, MenuRowLayout::selectionRadius);
    }

    const QColor title = titleColor();
    // The check mark takes the title's colour, so it dims and highlights with the title.
    if (m_content.checked && at.check)
        SymbolIcons::paint(painter, *at.check, kCheckmark, title, SymbolIcons::Weight::bold);

    if (m_content.header) {
        // A header draws the pixel title's text in its font, elided to the title frame.
        const Brand::Title pixel = pixelTitle(m_content.title);
        painter.setFont(pixel.font);
        painter.setPen(title);
        painter.drawText(at.title, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         QFontMetricsF(pixel.font).elidedText(pixel.text, Qt::ElideRight, at.title.width()));
    } else {
        const QFont font = MenuRowLayout::menuFont();
        painter.setFont(font);
        painter.setPen(title);
        painter.drawText(at.title, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         QFontMetricsF(font).elidedText(m_content.title, Qt::ElideRight, at.title.width()));
    }

    if (m_content.detail && at.detail) {
        painter.setFont(detailFont());
        painter.setPen(detailColor());
        // The detail frame was sized from these same metrics; the extra point keeps a text that
        // exactly fills it from being elided.
        painter.drawText(
            *at.detail, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
            QFontMetricsF(detailFont()).elidedText(*m_content.detail, Qt::ElideRight, at.detail->width() + 1));
    }

    if (at.accessory) {
        const QRectF box = *at.accessory;
        switch (m_content.accessory) {
        case Accessory::spinner:
            // The spinner is drawn around the accessory box's centre and follows the selection
            // colour.
            m_spinnerFace.paint(painter, box.center(), selected ? selectedText : palette().color(QPalette::WindowText));
            break;
        case Accessory::done:
            // The done mark stays faint even on a selected row.
            SymbolIcons::paint(painter, box, kCheckmark,
                               withAlpha(palette().color(QPalette::WindowText), kTertiaryAlpha));
            break;
        case Accessory::dot: {
            // The sprite's rows count from the bottom: drawn flipped about the box's centre.
            const QPainterPath dot = Pixels::path(Pixels::dot());
            const QRectF bounds = dot.boundingRect();
            painter.save();
            // The origin moves to the dot's left edge and lower edge; after the flip its rows run
            // upward. A 4 × 4 dot centred at (10, 10) gets its origin at (8, 12).
            painter.translate(box.center().x() - bounds.width() / 2, box.center().y() + bounds.height() / 2);
            painter.scale(1, -1);
            painter.fillPath(dot, selected ? selectedText : tokens.accent.color());
            painter.restore();
            break;
        }
        case Accessory::none:
            break;
        }
    }

    if (m_content.gauge && at.track) {
        painter.setPen(Qt::NoPen);
        // The track shows only with both a gauge and a track frame; on a selected row it is a
        // faint wash of the highlighted text.
        painter.setBrush(selected ? withAlpha(selectedText, kSelectedTrackAlpha) : tokens.line.color());
        painter.drawRoundedRect(*at.track, MenuRowLayout::gaugeRadius, MenuRowLayout::gaugeRadius);
        if (at.fill) {
            QColor fill = tokens.calm.color();
            // The fill is calm unless the gauge's tone is soon or out.
            if (m_content.gauge->tone == Gauge::Tone::soon)
                fill = tokens.soon.color();
            else if (m_content.gauge->tone == Gauge::Tone::out)
                fill = tokens.out.color();
            // On a selected row the fill uses the highlighted-text colour, whatever the tone.
            painter.setBrush(selected ? selectedText : fill);
            painter.drawRoundedRect(*at.fill, MenuRowLayout::gaugeRadius, MenuRowLayout::gaugeRadius);
        }
    }
}

} // namespace ombrix
