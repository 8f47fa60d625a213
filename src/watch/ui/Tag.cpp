/*
 * Measures and draws a capsule label in the system's fixed-pitch font at 10 pixels and medium
 * weight. size and paint are static, so rows draw tags inside their own paint without making
 * widgets. The Tag widget itself paints through the same function at its origin. setText relayouts
 * and repaints only on a change.
 */
#include "watch/ui/Tag.h"

#include "watch/ui/ActivityPaint.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace ombrix {

Tag::Tag(const QString& text, QWidget* parent) : QWidget(parent), m_text(text) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void Tag::setText(const QString& text) {
    if (text == m_text)
        return;
    m_text = text;
    updateGeometry();
    update();
}

QFont Tag::font() {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(int(kTextSize));
    font.setWeight(QFont::Medium);
    return font;
}

QSizeF Tag::size(const QString& text) {
    const QFont tagFont = font();
    // For example, a text 20 wide in a font 13 high gives a tag 30 by 15.
    return {ActivityPaint::width(text, tagFont) + 2 * kPadX, ActivityPaint::height(tagFont) + 2 * kPadY};
}

void Tag::paint(QPainter& painter, const QPointF& at, const QString& text, const OmbPalette& palette) {
    const QRectF box(at, size(text));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const double radius = box.height() / 2;
    QPainterPath capsule;
    capsule.addRoundedRect(box, radius, radius);
    painter.fillPath(capsule, palette.raised.color());
    // The stroke lies inside the capsule's border.
    const QRectF inner = box.adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(palette.line.color(), 1));
    painter.setBrush(Qt::NoBrush);
    // The radius comes from the inner box's height, so the stroke's ends stay round like the
    // fill's.
    painter.drawRoundedRect(inner, inner.height() / 2, inner.height() / 2);
    // Restoring returns the painter to the caller's state before the text is drawn.
    painter.restore();
    const QFont tagFont = font();
    // The baseline lies kPadY plus the ascent below the box's top. The text is given the whole box
    // width as its room.
    ActivityPaint::line(painter, text, tagFont, palette.text2.color(), box.left() + kPadX,
                        box.top() + kPadY + ActivityPaint::ascent(tagFont), box.width());
}

QSize Tag::sizeHint() const {
    const QSizeF hint = size(m_text);
    // The ceil keeps a fractional width or height from cutting the capsule's edge.
    return {int(std::ceil(hint.width())), int(std::ceil(hint.height()))};
}

void Tag::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, QPointF(0, 0), m_text, ActivityPaint::palette(this));
}

} // namespace ombrix
