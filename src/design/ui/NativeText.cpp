#include "design/ui/NativeText.h"

#include "design/Brand.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace ombrix {

NativeText::NativeText(const QFont& font, NativeTone tone, QWidget* parent) : QLabel(parent), m_tone(tone) {
    setTextFormat(Qt::PlainText); // texts come from the engine and the accounts service
    setFont(font);
    setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void NativeText::setTone(NativeTone tone) {
    if (m_tone == tone)
        return;
    m_tone = tone;
    update();
}

void NativeText::setMaxLines(int lines) {
    m_maxLines = lines;
    setWordWrap(lines != 1);
    if (lines > 1)
        setMaximumHeight(int(std::ceil(QFontMetricsF(font()).lineSpacing() * lines)));
    else
        setMaximumHeight(QWIDGETSIZE_MAX);
    setSizePolicy(lines == 1 ? QSizePolicy::Preferred : QSizePolicy::Expanding,
                  lines == 1 ? QSizePolicy::Fixed : QSizePolicy::Preferred);
    updateGeometry();
}

void NativeText::setFigures(bool figures) {
    m_figures = figures;
    updateGeometry();
    update();
}

void NativeText::setShown(const QString& shown) {
    if (text() != shown)
        setText(shown);
}

void NativeText::setTip(const QString& tip) {
    if (toolTip() != tip)
        setToolTip(tip);
}

QSize NativeText::sizeHint() const {
    if (m_maxLines != 1)
        return QLabel::sizeHint();
    const QFontMetricsF metrics(font());
    const qreal width = m_figures ? Brand::figuresWidth(text(), font()) : metrics.horizontalAdvance(text());
    const QMargins margins = contentsMargins();
    return {int(std::ceil(width)) + margins.left() + margins.right(),
            int(std::ceil(metrics.height())) + margins.top() + margins.bottom()};
}

QSize NativeText::minimumSizeHint() const {
    if (m_maxLines != 1)
        return QLabel::minimumSizeHint();
    // A one-line text may be cut down to its ellipsis, unless its width is fixed by its owner.
    const QSize hint = sizeHint();
    return {std::min(hint.width(), QFontMetrics(font()).horizontalAdvance(QStringLiteral("…")) * 2), hint.height()};
}

void NativeText::paintEvent(QPaintEvent* event) {
    Q_UNUSED(event);
    QPainter painter(this);
    painter.setPen(nativeColor(m_tone, this));
    painter.setFont(font());
    const QRectF area = contentsRect();
    if (m_maxLines != 1) {
        // Wrapped as the label measures it; what does not fit the lines allowed is cut off.
        painter.drawText(area, int(alignment()) | Qt::TextWordWrap, text());
        return;
    }
    if (m_figures) {
        const QFontMetricsF metrics(font());
        const qreal width = Brand::figuresWidth(text(), font());
        const qreal x = (alignment() & Qt::AlignRight) ? area.right() - width : area.left();
        const qreal baseline = area.top() + (area.height() - metrics.height()) / 2 + metrics.ascent();
        Brand::drawFigures(painter, QPointF(x, baseline), text(), font());
        return;
    }
    const QString shown = QFontMetricsF(font()).elidedText(text(), Qt::ElideRight, area.width());
    painter.drawText(area, int(alignment()) | Qt::TextSingleLine, shown);
}

} // namespace ombrix
