/*
 * Draws an indeterminate spinner whose QTimer only asks for repaints; each paint works out the
 * leading spoke from one clock shared by the whole process, so every spinner shows the same step
 * and a new one joins mid-turn. Show and hide events start and stop the timer through spin(), so
 * it ticks only while the widget is visible.
 */
#include "design/ui/NativeSpinner.h"

#include "design/OmbPalette.h"
#include "design/SpinnerFace.h"
#include "design/ui/KitEnvironment.h"

#include <QElapsedTimer>
#include <QPainter>
#include <QTimer>

namespace ombrix {

namespace {

constexpr int kSmallSide = SpinnerFace::kSize;
constexpr int kRegularSide = 20;

// A function-local static, so the clock starts the first time any spinner paints and is shared by
// every spinner after that.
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
    // Clicks pass through to whatever lies beneath the spinner; its size is fixed to its side, for
    // example 20 by 20 for the regular size.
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
    // Decides by visibility, not by which event called it, so the show and hide handlers share one
    // rule.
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
    // The face is drawn at its own size and scaled to the spinner's.
    const qreal scale = qreal(qMin(width(), height())) / SpinnerFace::kSize;
    // The face is painted around the origin, so the origin moves to the widget's centre, for
    // example (10, 10) for a regular spinner.
    painter.translate(QRectF(rect()).center());
    painter.scale(scale, scale);
    SpinnerFace{stepAt(sharedClockMs())}.paint(painter, QPointF(0, 0), ink);
}

} // namespace ombrix
