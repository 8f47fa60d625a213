#include "design/ui/NativeText.h"

#include "design/Brand.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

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
    // A wrapping text is as tall as its width makes it: the policy says so, or layouts give it its hint's height
    // and the lines that do not fit are cut off.
    QSizePolicy policy(lines == 1 ? QSizePolicy::Preferred : QSizePolicy::Expanding,
                       lines == 1 ? QSizePolicy::Fixed : QSizePolicy::Preferred);
    policy.setHeightForWidth(lines != 1);
    setSizePolicy(policy);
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

QStringList NativeText::linesAt(qreal width) const {
    // A line feed breaks the line, as it does for the label.
    QString shown = text();
    shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(shown, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QList<QPair<int, int>> spans; // start and length of each line
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        spans.append({line.textStart(), line.textLength()});
    }
    layout.endLayout();
    QStringList lines;
    for (qsizetype i = 0; i < spans.size(); ++i) {
        if (i + 1 == m_maxLines && i + 1 < spans.size()) {
            // The last line allowed carries the rest of the text, cut where it stops fitting.
            const QString rest = shown.mid(spans[i].first).simplified();
            lines.append(QFontMetricsF(font()).elidedText(rest, Qt::ElideRight, width));
            break;
        }
        lines.append(shown.mid(spans[i].first, spans[i].second).trimmed());
    }
    return lines;
}

int NativeText::linesHeight(qsizetype lines) const {
    const QMargins margins = contentsMargins();
    return int(std::ceil(QFontMetricsF(font()).lineSpacing() * qreal(lines))) + margins.top() + margins.bottom();
}

int NativeText::heightForWidth(int width) const {
    if (m_maxLines <= 1)
        return QLabel::heightForWidth(width);
    const QMargins margins = contentsMargins();
    return linesHeight(std::max<qsizetype>(1, linesAt(width - margins.left() - margins.right()).size()));
}

QSize NativeText::sizeHint() const {
    if (m_maxLines > 1) {
        // As wide as the label would like, as tall as the lines it may take there.
        QSize hint = QLabel::sizeHint();
        hint.setHeight(heightForWidth(hint.width()));
        return hint;
    }
    if (m_maxLines != 1)
        return QLabel::sizeHint();
    const QFontMetricsF metrics(font());
    const qreal width = m_figures ? Brand::figuresWidth(text(), font()) : metrics.horizontalAdvance(text());
    const QMargins margins = contentsMargins();
    return {int(std::ceil(width)) + margins.left() + margins.right(),
            int(std::ceil(metrics.height())) + margins.top() + margins.bottom()};
}

QSize NativeText::minimumSizeHint() const {
    const int ellipsis = QFontMetrics(font()).horizontalAdvance(QStringLiteral("…")) * 2;
    if (m_maxLines > 1) {
        // Its lines break inside a word when they must and the last one ends in an ellipsis, so its longest word is
        // no least width: claiming it would widen the page past a column narrowed by the scroll bar.
        const QSize hint = sizeHint();
        return {std::min(hint.width(), ellipsis), linesHeight(1)};
    }
    if (m_maxLines != 1)
        return QLabel::minimumSizeHint();
    // A one-line text may be cut down to its ellipsis, unless its width is fixed by its owner.
    const QSize hint = sizeHint();
    return {std::min(hint.width(), ellipsis), hint.height()};
}

void NativeText::paintEvent(QPaintEvent* event) {
    Q_UNUSED(event);
    QPainter painter(this);
    painter.setPen(nativeColor(m_tone, this));
    painter.setFont(font());
    const QRectF area = contentsRect();
    if (m_maxLines > 1) {
        // Line by line, so that the lines allowed stand whole and the text cut shows its ellipsis.
        const QStringList lines = linesAt(area.width());
        const QFontMetricsF metrics(font());
        const qreal block = metrics.lineSpacing() * qreal(lines.size());
        qreal y = (alignment() & Qt::AlignTop) ? area.top()
                  : (alignment() & Qt::AlignBottom) ? area.bottom() - block
                                                     : area.top() + (area.height() - block) / 2;
        const int across = int(alignment() & Qt::AlignHorizontal_Mask) | Qt::TextSingleLine;
        for (const QString& line : lines) {
            painter.drawText(QRectF(area.left(), y, area.width(), metrics.lineSpacing()), across | Qt::AlignVCenter,
                             line);
            y += metrics.lineSpacing();
        }
        return;
    }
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
