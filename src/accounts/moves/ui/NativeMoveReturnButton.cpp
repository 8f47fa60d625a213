/*
 * Draws one held move as a clickable, self-painted row: a faint accent background with rounded
 * corners, a leading symbol or spinner, the action at the right and the elided title between them.
 * The content comes from an optional reading derived from the operation and the store and
 * recomputed on either's change signal; an empty reading hides the row and paints nothing. A click
 * asks the store to open the resume panel with a new request copied from the operation's request.
 * The size hints and paintEvent share the same padding, icon, gap and least-space constants, so
 * measured and drawn widths agree.
 */
#include "accounts/moves/ui/NativeMoveReturnButton.h"

#include "accounts/moves/NativeMoveOperation.h"
#include "accounts/service/AccountsStore.h"
#include "design/Brand.h"
#include "design/OmbPalette.h"
#include "design/OmbTokens.h"
#include "design/SymbolIcons.h"
#include "design/ui/KitEnvironment.h"
#include "design/ui/NativeFocusRing.h"
#include "design/ui/NativePressStyle.h"
#include "design/ui/NativeSpinner.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace ombrix {

NativeMoveReturnButton::NativeMoveReturnButton(AccountsStore& store, std::shared_ptr<NativeMoveOperation> operation,
                                               QWidget* parent)
    : QAbstractButton(parent), m_store(&store), m_operation(std::move(operation)) {
    setFont(Brand::body(OmbTokens::TextSize::control));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    new NativePressStyle(this);
    new NativeFocusRing(this, radius);
    m_spinner = new NativeSpinner(NativeSpinner::Size::small, this);
    // The spinner starts hidden; refresh shows it only for readings that ask for one.
    m_spinner->hide();
    connect(m_operation.get(), &NativeMoveOperation::changed, this, &NativeMoveReturnButton::refresh);
    connect(&store, &AccountsStore::stateChanged, this, &NativeMoveReturnButton::refresh);
    connect(this, &QAbstractButton::clicked, this, &NativeMoveReturnButton::reopen);
    refresh();
}

void NativeMoveReturnButton::refresh() {
    if (!m_store)
        return;
    auto reading = NativeMoveReturnReading::of(*m_operation, *m_store);
    // An unchanged reading returns early only while it holds a value; a repeated empty reading
    // still passes through hide and the spinner update.
    if (reading == m_reading && m_reading)
        return;
    m_reading = std::move(reading);
    if (!m_reading)
        hide();
    else if (parentWidget()) // shown without a parent, the row would open a window of its own
        show();
    if (m_reading) {
        setText(m_reading->title);
        // The row paints its own text and has no child labels, so title and action are joined into
        // the name given to assistive technologies.
        setAccessibleName(m_reading->title + QStringLiteral(", ") + m_reading->action);
    }
    // The spinner shows only when the reading exists and asks for it.
    m_spinner->setVisible(m_reading && m_reading->spinner);
    // Placed here as well as on resize, so a spinner shown before any resize already sits in the
    // icon box.
    placeSpinner();
    updateGeometry();
    update();
}

void NativeMoveReturnButton::reopen() {
    if (m_store)
        m_store->setResume(std::make_shared<NativeResumeRequest>(m_operation->request()));
}

QSize NativeMoveReturnButton::sizeHint() const {
    const QFontMetricsF metrics(font());
    // Example: with a 100-pixel title and a 40-pixel action, the width is 2·12 + 16 + 9 + 8 + 100
    // + 9 + 40 = 206.
    qreal width = 2 * padding + iconSide + gap + leastSpace;
    if (m_reading)
        width += metrics.horizontalAdvance(m_reading->title) + gap + metrics.horizontalAdvance(m_reading->action);
    const qreal line = std::max<qreal>(metrics.height(), iconSide);
    return QSize(int(std::ceil(width)), int(std::ceil(line + 2 * padding)));
}

QSize NativeMoveReturnButton::minimumSizeHint() const {
    // The title gives way first: it is cut short rather than widening the window.
    const QFontMetricsF metrics(font());
    // Only the action's width is counted; with a 40-pixel action the minimum is 2·12 + 16 + 2·9 +
    // 8 + 40 = 106.
    qreal width = 2 * padding + iconSide + 2 * gap + leastSpace;
    if (m_reading)
        width += metrics.horizontalAdvance(m_reading->action);
    return QSize(int(std::ceil(width)), sizeHint().height());
}

void NativeMoveReturnButton::resizeEvent(QResizeEvent* event) {
    QAbstractButton::resizeEvent(event);
    placeSpinner();
}

void NativeMoveReturnButton::placeSpinner() {
    const int side = NativeSpinner::side(NativeSpinner::Size::small);
    // Centres the spinner in the 16-pixel icon box after the left padding, and vertically in the
    // row's current height.
    m_spinner->move(padding + (iconSide - side) / 2, (height() - side) / 2);
}

void NativeMoveReturnButton::paintEvent(QPaintEvent*) {
    if (!m_reading)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const OmbPalette tokens = OmbPalette::of(KitEnvironment::scheme(this));
    QColor fill = tokens.accent.color();
    // The accent's own alpha is multiplied by 0.055, so a fully opaque accent fills at 5.5%
    // opacity.
    fill.setAlphaF(float(fill.alphaF() * fillOpacity));
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), radius, radius);
    painter.fillPath(shape, fill);

    const QRectF content = QRectF(rect()).adjusted(padding, padding, -padding, -padding);
    const QRectF icon(content.left(), content.center().y() - iconSide / 2.0, iconSide, iconSide);
    // While the spinner child shows, the symbol is left out so the two do not overlap in the icon
    // box.
    if (!m_reading->spinner)
        SymbolIcons::paint(painter, icon, m_reading->symbol, tokens.text.color());

    const QFontMetricsF metrics(font());
    painter.setFont(font());
    const qreal actionWidth = metrics.horizontalAdvance(m_reading->action);
    // The action is laid out first, at its full width against the right edge, so only the title is
    // ever shortened.
    const QRectF action(content.right() - actionWidth, content.top(), actionWidth, content.height());
    painter.setPen(tokens.accent.color());
    painter.drawText(action, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, m_reading->action);

    const qreal titleLeft = icon.right() + gap;
    // The title gets the room between icon and action minus leastSpace, clamped to zero, and is
    // elided to that width.
    const QRectF title(titleLeft, content.top(), std::max<qreal>(0, action.left() - leastSpace - titleLeft),
                       content.height());
    painter.setPen(tokens.text.color());
    painter.drawText(title, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     metrics.elidedText(m_reading->title, Qt::ElideRight, title.width()));
}

} // namespace ombrix
