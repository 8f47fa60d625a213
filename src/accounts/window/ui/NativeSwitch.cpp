/*
 * Draws a two-state switch whose shown value changes only through setOn, while a click only
 * reports the opposite of the current value to the owner's callback. The focus ring and the
 * painting both work from track(), so the ring follows the rounded track rather than the whole
 * widget, whatever size the layout gives it.
 */
#include "accounts/window/ui/NativeSwitch.h"

#include "accounts/window/ui/NativeWindowLook.h"
#include "design/ui/NativeFocusRing.h"
#include "design/ui/NativeTone.h"

#include <QPainter>
#include <QPainterPath>

namespace ombrix {

namespace SettingsLook = NativeWindowLook::Settings;

NativeSwitch::NativeSwitch(std::function<void(bool on)> change, QWidget* parent)
    : QAbstractButton(parent), m_change(std::move(change)) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setCheckable(true);
    new NativeFocusRing(this, [](const QWidget& control) {
        const QRectF track = static_cast<const NativeSwitch&>(control).track();
        return NativeFocusRing::Outline{track, track.height() / 2};
    });
    // The empty nextCheckState stops QAbstractButton's own toggling before clicked is emitted, so
    // the wish sent is !m_on: an off switch reports true and stays drawn off until its owner calls
    // setOn(true).
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_change)
            m_change(!m_on);
    });
}

// Repeated reloads with an unchanged value return here without repainting; setChecked keeps the
// checked state that assistive technologies read in step with m_on.
void NativeSwitch::setOn(bool on) {
    if (m_on == on)
        return;
    m_on = on;
    setChecked(on);
    update();
}

QSize NativeSwitch::sizeHint() const { return SettingsLook::switchSize; }

// The track is switchSize, 32 by 18, centred: in a 40 by 22 widget it spans 4 to 36 across and 2
// to 20 down.
QRectF NativeSwitch::track() const {
    return QRectF(QPointF(0, 0), QSizeF(SettingsLook::switchSize))
        .translated((width() - SettingsLook::switchSize.width()) / 2.0,
                    (height() - SettingsLook::switchSize.height()) / 2.0);
}

void NativeSwitch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track = this->track();
    const qreal radius = track.height() / 2;
    QColor fill = m_on ? nativeColor(NativeTone::accent, this) : nativeColor(NativeTone::primary, this);
    // Off, the fill is the primary tone at 0.18 alpha; disabled then halves whatever alpha it has,
    // so an off disabled track ends at 0.09.
    if (!m_on)
        fill.setAlphaF(float(SettingsLook::switchOffOpacity));
    if (!isEnabled())
        fill.setAlphaF(fill.alphaF() * 0.5f);
    QPainterPath shape;
    shape.addRoundedRect(track, radius, radius);
    painter.fillPath(shape, fill);
    // The knob diameter is the track height less both insets, 18 − 4 = 14; on, its left edge is
    // right − 2 − 14, so it travels 14 points between states.
    const qreal knob = track.height() - 2 * SettingsLook::switchInset;
    const qreal x = m_on ? track.right() - SettingsLook::switchInset - knob : track.left() + SettingsLook::switchInset;
    painter.setPen(Qt::NoPen);
    painter.setBrush(isEnabled() ? QColor(Qt::white) : QColor(250, 250, 250));
    painter.drawEllipse(QRectF(x, track.top() + SettingsLook::switchInset, knob, knob));
}

} // namespace ombrix
