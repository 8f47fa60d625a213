/*
 * Paints a named symbol in three widgets: a plain image, a button, and a button that opens a menu.
 * Each fixes its size to frameOf and centres a square of look.size in it through paintSymbol,
 * coloured by nativeColor for its tone. The button adds a focus ring and press styling and names
 * itself from its tooltip. The menu button builds a fresh menu on each click.
 */
#include "design/ui/NativeSymbol.h"

#include "design/OmbTokens.h"
#include "design/ui/NativeFocusRing.h"
#include "design/ui/NativePressStyle.h"

#include <QEvent>
#include <QPainter>
#include <QTextDocument>
#include <QTextDocumentFragment>

#include <cmath>

namespace ombrix {

namespace {

constexpr qreal kSymbolDisabledOpacity = 0.45;

// An empty frame falls back to a square of the rounded-up size: 13 gives 13×13, and 13.5 gives
// 14×14.
QSize frameOf(const NativeSymbolLook& look) {
    if (!look.frame.isEmpty())
        return look.frame;
    const int side = int(std::ceil(look.size));
    return {side, side};
}

void paintSymbol(QPainter& painter, const QWidget* widget, const NativeSymbolLook& look) {
    const QRectF area(widget->rect());
    // The symbol box is centred in the widget, so a 24-wide frame with size 13 puts the box from
    // 5.5 to 18.5.
    const QRectF box(area.center().x() - look.size / 2, area.center().y() - look.size / 2, look.size, look.size);
    SymbolIcons::paint(painter, box, look.symbol, nativeColor(look.tone, widget), look.weight);
}

} // namespace

NativeSymbol::NativeSymbol(NativeSymbolLook look, QWidget* parent) : QWidget(parent), m_look(std::move(look)) {
    setFixedSize(frameOf(m_look));
}

void NativeSymbol::setSymbol(const QString& symbol) {
    // An unchanged symbol returns early and costs no repaint.
    if (m_look.symbol == symbol)
        return;
    m_look.symbol = symbol;
    update();
}

void NativeSymbol::setTone(NativeTone tone) {
    if (m_look.tone == tone)
        return;
    m_look.tone = tone;
    update();
}

QSize NativeSymbol::sizeHint() const { return frameOf(m_look); }

void NativeSymbol::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintSymbol(painter, this, m_look);
}

NativeSymbolButton::NativeSymbolButton(NativeSymbolLook look, QWidget* parent)
    : QAbstractButton(parent), m_look(std::move(look)) {
    setFixedSize(frameOf(m_look));
    // Reached by Tab, not by a click: a click acts and leaves the keyboard where it was.
    setFocusPolicy(Qt::TabFocus);
    new NativeFocusRing(this, OmbTokens::Radius::key);
    setCursor(Qt::ArrowCursor);
    new NativePressStyle(this);
}

void NativeSymbolButton::setSymbol(const QString& symbol) {
    if (m_look.symbol == symbol)
        return;
    m_look.symbol = symbol;
    update();
}

QSize NativeSymbolButton::sizeHint() const { return frameOf(m_look); }

bool NativeSymbolButton::event(QEvent* event) {
    // The name is replaced only while it still equals the last one taken from a tooltip. Both
    // start empty, so the first tooltip names the button, and a name set elsewhere is kept. For
    // example, "Sync now\nLast at noon" gives the name "Sync now".
    if (event->type() == QEvent::ToolTipChange && accessibleName() == m_tipName) {
        // A tooltip may be rich text, and its later lines tell details (a time) rather than what the button does.
        const QString tip = toolTip();
        QString plain = Qt::mightBeRichText(tip) ? QTextDocumentFragment::fromHtml(tip).toPlainText() : tip;
        // A plain-text conversion can mark breaks with Unicode paragraph and line separators, so
        // these become line feeds before the first line is taken.
        plain.replace(QChar::ParagraphSeparator, u'\n').replace(QChar::LineSeparator, u'\n');
        m_tipName = plain.section(u'\n', 0, 0).trimmed();
        setAccessibleName(m_tipName);
    }
    return QAbstractButton::event(event);
}

void NativeSymbolButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // A disabled button is painted at 45% opacity.
    if (!isEnabled())
        painter.setOpacity(kSymbolDisabledOpacity);
    paintSymbol(painter, this, m_look);
}

NativeMenuButton::NativeMenuButton(NativeSymbolLook look, QWidget* parent)
    : NativeSymbolButton(std::move(look), parent) {
    connect(this, &QAbstractButton::clicked, this, &NativeMenuButton::openMenu);
}

void NativeMenuButton::openMenu() {
    // A click while the menu is showing does nothing, so it is never built twice.
    if (menuOpen())
        return;
    // The QPointer is null once a closed menu has deleted itself; one still alive is disposed of
    // before it is replaced.
    if (m_menu)
        m_menu->deleteLater();
    m_menu = new QMenu(this);
    m_menu->setAttribute(Qt::WA_DeleteOnClose);
    if (m_fill)
        m_fill(*m_menu);
    // aboutToHide fires before the chosen action runs, so menuClosed is queued to arrive after it.
    connect(m_menu, &QMenu::aboutToHide, this, [this] {
        // Told once the menu has gone, after the entry chosen (if any) has run.
        QMetaObject::invokeMethod(this, &NativeMenuButton::menuClosed, Qt::QueuedConnection);
    });
    // Pops up at the button's bottom-left corner, in screen coordinates.
    m_menu->popup(mapToGlobal(QPoint(0, height())));
}

} // namespace ombrix
