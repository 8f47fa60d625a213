#include "design/ui/NativeSpinner.h"

#include "design/ui/NativeTone.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ombrix {

namespace {

constexpr int kStepMs = 1000 / NativeSpinner::kSpokes; // one turn a second
constexpr qreal kInner = 0.5;                           // of the radius, where a spoke begins
constexpr qreal kSpokeWidth = 0.16;                     // of the radius
constexpr qreal kFaintest = 0.2;

} // namespace

NativeSpinner::NativeSpinner(int side, QWidget* parent) : QWidget(parent) {
    setFixedSize(side, side);
    m_frames.setInterval(kStepMs);
    connect(&m_frames, &QTimer::timeout, this, [this] {
        m_step = (m_step + 1) % kSpokes;
        update();
    });
}

void NativeSpinner::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_frames.start();
}

void NativeSpinner::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_frames.stop();
}

void NativeSpinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal radius = std::min(width(), height()) / 2.0;
    painter.translate(width() / 2.0, height() / 2.0);
    QColor ink = nativeColor(NativeTone::secondary, this);
    QPen pen(ink, radius * kSpokeWidth, Qt::SolidLine, Qt::RoundCap);
    for (int spoke = 0; spoke < kSpokes; ++spoke) {
        // The spoke at the current step is the darkest; the ones behind it fade.
        const int behind = (m_step - spoke + kSpokes) % kSpokes;
        QColor faded = ink;
        faded.setAlphaF(float(ink.alphaF() * std::max(kFaintest, 1.0 - qreal(behind) / kSpokes)));
        pen.setColor(faded);
        painter.setPen(pen);
        const qreal angle = 2 * std::numbers::pi * spoke / kSpokes;
        const QPointF direction(std::sin(angle), -std::cos(angle));
        painter.drawLine(direction * radius * kInner, direction * (radius - pen.widthF() / 2));
    }
}

} // namespace ombrix
