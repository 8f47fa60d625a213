/*
 * Draws a composed toast as it looks at one media time. The stage is drawn into an offscreen
 * premultiplied image through its own translation and scale, and that image is then laid on the
 * target painter at the stage's opacity. Inside the stage, paintPill fills the capsule and clips
 * to it, draws the sprite, the letters, the caption if it sits in the pill, and the button, then
 * strokes the rim over them. The composition stores its frames with a lower-left origin, so each
 * frame goes through `flipped` against its parent's height before use. `outline` applies the same
 * stage transform to the bare capsule, so a mask cut from it matches what `paint` draws.
 */
#include "design/ToastPainter.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include <cmath>

namespace ombrix {

namespace {

// A frame with its origin at the lower left of a parent `parentHeight` high, in top-left coordinates.
QRectF flipped(const QRectF& frame, double parentHeight) {
    // Example: a frame at y 10, 20 high, in a parent 100 high has its top at 100 - 10 - 20 = 70.
    return QRectF(frame.x(), parentHeight - frame.y() - frame.height(), frame.width(), frame.height());
}

// The layer's own transform: its translation upward, then its scale about its anchor point.
QTransform transformOf(const QRectF& rect, const QPointF& anchor, const ToastLayer::State& state) {
    // The anchor is given in lower-left units, so its y is flipped as 1 - anchor.y. Example:
    // anchor (0.5, 0) on rect (0, 70, 40, 20) gives the pivot (20, 90), the bottom centre.
    const QPointF pivot(rect.left() + anchor.x() * rect.width(), rect.top() + (1 - anchor.y()) * rect.height());
    QTransform transform;
    // A point is first moved so the pivot sits at the origin, then scaled, then moved back and up
    // by translationY. The pivot therefore stays put under scaling, and a positive translation
    // lifts the layer because y grows downward here.
    transform.translate(pivot.x(), pivot.y() - state.translationY);
    transform.scale(state.scale, state.scale);
    transform.translate(-pivot.x(), -pivot.y());
    return transform;
}

void transform(QPainter& painter, const QRectF& rect, const QPointF& anchor, const ToastLayer::State& state) {
    // Passing true combines this transform with the painter's current one, such as the button
    // label's translation, instead of replacing it.
    painter.setTransform(transformOf(rect, anchor, state), true);
}

// `parentHeight` is the height the layer's frame is flipped against: the stage's height for pill
// contents, the button's height for its label.
void paintLayer(QPainter& painter, const ToastLayer& layer, double parentHeight, double time) {
    if (layer.contents.isNull())
        return;
    const ToastLayer::State state = layer.at(time);
    // A layer that is fully transparent or scaled to nothing is skipped before any painter state
    // is saved.
    if (state.opacity <= 0 || state.scale == 0)
        return;
    const QRectF rect = flipped(layer.frame, parentHeight);
    painter.save();
    transform(painter, rect, layer.anchor, state);
    // Multiplies into any opacity already set; an opacity above 1 is clamped.
    painter.setOpacity(painter.opacity() * std::min(state.opacity, 1.0));
    // `nearest` turns off smooth pixmap scaling, so a scaled image keeps hard pixel edges.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, !layer.nearest);
    painter.drawImage(rect, layer.contents);
    painter.restore();
}

void paintPill(QPainter& painter, const Toast::Composition& composition, double time) {
    // Starts at the origin because the caller has already translated the painter to the stage's
    // top-left.
    const QRectF bounds(QPointF(0, 0), composition.stage.frame.size());
    const double height = bounds.height();
    QPainterPath capsule;
    capsule.addRoundedRect(bounds, composition.radius, composition.radius);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.fillPath(capsule, composition.fill);
    // IntersectClip keeps any clip already in force and narrows it to the capsule.
    painter.setClipPath(capsule, Qt::IntersectClip);

    // Drawing order decides stacking: sprite, then letters, then caption, then button, each over
    // the ones before.
    paintLayer(painter, composition.sprite, height, time);
    for (const ToastLayer& letter : composition.letters)
        paintLayer(painter, letter, height, time);
    if (composition.captionInPill)
        paintLayer(painter, composition.caption, height, time);
    if (const auto& button = composition.button) {
        const QRectF rect = flipped(button->frame, height);
        QLinearGradient gradient(rect.left(), 0, rect.right(), 0);
        // Colour stops are spread evenly from the button's left edge to its right: three colours
        // land at 0, 0.5 and 1, and a single colour sits at 0.
        for (qsizetype i = 0; i < button->colours.size(); ++i)
            gradient.setColorAt(button->colours.size() > 1 ? double(i) / double(button->colours.size() - 1) : 0,
                                button->colours[i]);
        QPainterPath shape;
        shape.addRoundedRect(rect, button->radius, button->radius);
        painter.fillPath(shape, gradient);
        painter.save();
        // The label's frame is relative to the button, so the painter moves to the button's
        // top-left and the label is flipped against the button's height.
        painter.translate(rect.topLeft());
        paintLayer(painter, button->label, rect.height(), time);
        painter.restore();
    }
    // Restoring here lifts the capsule clip before the rim is stroked.
    painter.restore();

    // The rim lies over what the pill holds, inside its edge.
    if (composition.rimWidth > 0) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing, true);
        // Insetting by half the pen width puts the stroke's outer edge on the bounds; the radius
        // shrinks by the same amount and is floored at 0.
        const double inset = composition.rimWidth / 2;
        const QRectF rim = bounds.adjusted(inset, inset, -inset, -inset);
        const double radius = std::max(0.0, composition.radius - inset);
        painter.setPen(QPen(composition.rim, composition.rimWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(rim, radius, radius);
        painter.restore();
    }
}

} // namespace

void ToastPainter::paint(QPainter& painter, const Toast::Composition& composition, double time, double scale) {
    const ToastLayer::State state = composition.stage.at(time);
    // Nothing is drawn while the stage is fully transparent or the panel has no area.
    if (state.opacity <= 0 || composition.size.isEmpty())
        return;
    // The stage fades as one picture, not layer by layer: drawn apart first, then laid down at its opacity.
    const QSize pixels(int(std::ceil(composition.size.width() * scale)),
                       int(std::ceil(composition.size.height() * scale)));
    // The image is sized in device pixels, rounded up: a 101 × 30 panel at scale 1.5 gives a 152 ×
    // 45 image.
    QImage group(pixels, QImage::Format_ARGB32_Premultiplied);
    // The image is null if it cannot be allocated; the frame is then skipped.
    if (group.isNull())
        return;
    // The pixel ratio lets the stage painter work in points while the image keeps full resolution.
    group.setDevicePixelRatio(scale);
    // A new QImage holds undefined pixels, so it is cleared before anything is drawn into it.
    group.fill(Qt::transparent);
    {
        // This painter lives only inside the braces, so painting into the image has ended before
        // the image is drawn.
        QPainter stagePainter(&group);
        const QRectF rect = flipped(composition.stage.frame, composition.size.height());
        transform(stagePainter, rect, composition.stage.anchor, state);
        stagePainter.translate(rect.topLeft());
        paintPill(stagePainter, composition, time);
    }
    painter.save();
    painter.setOpacity(painter.opacity() * std::min(state.opacity, 1.0));
    // Laid over (0, 0, size) in points, where the image's pixel ratio makes it fill the panel
    // exactly.
    painter.drawImage(QRectF(QPointF(0, 0), composition.size), group);
    painter.restore();
}

// Builds the capsule alone and maps it through the same transform `paint` uses, in the panel's
// top-left coordinates.
QPainterPath ToastPainter::outline(const Toast::Composition& composition, double time) {
    const ToastLayer::State state = composition.stage.at(time);
    // A stage that is invisible or scaled to nothing or below gives an empty path.
    if (state.opacity <= 0 || state.scale <= 0)
        return {};
    const QRectF rect = flipped(composition.stage.frame, composition.size.height());
    QPainterPath capsule;
    capsule.addRoundedRect(rect, composition.radius, composition.radius);
    return transformOf(rect, composition.stage.anchor, state).map(capsule);
}

} // namespace ombrix
