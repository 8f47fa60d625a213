#include "design/ui/NativeSpinner.h"

#include "design/OmbPalette.h"
#include "design/ui/KitEnvironment.h"

#include <QElapsedTimer>
#include <QPainter>
#include <QTimer>

#include <cmath>
#include <numbers>

namespace ombrix {

namespace {

constexpr int kSmallSide = 16;
constexpr int kRegularSide = 20;
// Each spoke behind the leading one is this much fainter.
constexpr qreal kFade = 0.1;
// Spokes run from this share of the radius to the edge.
constexpr qreal kInner = 0.45;
constexpr qreal kStrokeShare = 0.12;

qint64 sharedClockMs() {
    static QElapsedTimer clock = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    return clock.elapsed();
}

} // namespace

NativeSpinner::NativeSpinner(Size size, QWidget* parent) : QWidget(parent), m_size(size) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(sizeHint());
    m_ticks = new QTimer(this);
    m_ticks->setInterval(tickMs);
    connect(m_ticks, &QTimer::timeout, this, qOverload<>(&QWidget::update));
}

int NativeSpinner::side(Size size) { return size == Size::small ? kSmallSide : kRegularSide; }

QSize NativeSpinner::sizeHint() const { return {side(m_size), side(m_size)}; }

bool NativeSpinner::animating() const { return m_ticks->isActive(); }

void NativeSpinner::spin() {
    if (isVisible())
        m_ticks->start();
    else
        m_ticks->stop();
}

void NativeSpinner::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    spin();
}

void NativeSpinner::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    spin();
}

void NativeSpinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink = OmbPalette::of(KitEnvironment::scheme(this)).text.color();
    const qreal radius = qreal(qMin(width(), height())) / 2;
    const QPointF centre = QRectF(rect()).center();
    const qreal stroke = radius * 2 * kStrokeShare;
    const qreal outer = radius - stroke / 2;
    const int lead = stepAt(sharedClockMs());
    for (int i = 0; i < spokes; ++i) {
        const int age = (lead - i + spokes) % spokes;
        const qreal angle = 2 * std::numbers::pi * i / spokes;
        const QPointF direction(std::sin(angle), -std::cos(angle));
        QColor spoke = ink;
        spoke.setAlphaF(float(ink.alphaF() * (1.0 - age * kFade)));
        painter.setPen(QPen(spoke, stroke, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(centre + direction * (radius * kInner), centre + direction * outer);
    }
}

} // namespace ombrix
