#pragma once

#include "platform/ColorScheme.h"

#include <QFont>
#include <QMarginsF>
#include <QRectF>
#include <QSizeF>
#include <QString>

class QPainter;

namespace ombrix {

// The two looks of a pill: candy when it is prominent and can be used, quiet otherwise.
class PillLook {
public:
    enum Kind { candy, quiet };
    PillLook() = delete;
    static Kind of(bool prominent, bool enabled) { return prominent && enabled ? candy : quiet; }
};

// One pill drawn as a pure function of its state, so that hovered and pressed pills can be drawn directly.
struct PillFace {
    bool prominent = false;
    bool hovered = false;
    bool pressed = false;
    bool enabled = true;
    ColorScheme scheme = ColorScheme::light;
    bool reduceMotion = false;

    // Where an animation stands between two states; at rest they follow `hovered` and `pressed`.
    struct Presentation {
        double hover = 0; // 0 resting, 1 fully hovered: the glow, the sheen and the hover tint
        double scale = 1;
    };

    PillLook::Kind look() const { return PillLook::of(prominent, enabled); }
    double opacity() const { return enabled ? 1 : kDisabledOpacity; }
    // The scale a press settles at; presses do not scale under reduced motion.
    double restingScale() const;
    Presentation resting() const { return {hovered ? 1.0 : 0.0, restingScale()}; }

    static QFont labelFont();
    // The capsule around a one-line label: the label plus 20 points each side and 8 above and below.
    static QSizeF size(const QString& label);
    // Room the glow and shadows spread into around the capsule.
    static QMarginsF shadowRoom();

    void paint(QPainter& painter, const QRectF& capsule, const QString& label) const {
        paint(painter, capsule, label, resting());
    }
    void paint(QPainter& painter, const QRectF& capsule, const QString& label, Presentation presentation) const;

    static constexpr double kDisabledOpacity = 0.45;
    static constexpr double kHoverTint = 0.7;
};

} // namespace ombrix
