/*
 * A thin capsule progress bar. With a share, the fill springs from the value on screen to the new
 * one through a ToastAnimation timed by the widget's own elapsed clock. Without a share, a shuttle
 * moves by the wall clock, or under reduced motion the whole bar breathes in opacity. A QTimer at
 * the motion frame interval repaints while `animating()` holds; `schedule()` starts or stops it
 * after every change, show, hide and parent change. `paintEvent` reads the current state each
 * time, so painting itself keeps no state.
 */
#include "design/ui/CandyBar.h"

#include "design/Brand.h"
#include "design/NativeFormat.h"
#include "design/OmbTokens.h"
#include "design/ui/KitEnvironment.h"

#include <QDateTime>
#include <QEvent>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include <cmath>

namespace ombrix {

namespace {

// 1 January 2001, in seconds of the Unix epoch.
constexpr double kReferenceDate = 978307200;

QPainterPath capsule(const QRectF& rect) {
    QPainterPath path;
    // A radius of half the shorter side gives fully round ends.
    const qreal radius = std::min(rect.width(), rect.height()) / 2;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

// The candy gradient laid over the whole bar, whatever part of it is filled.
QBrush candyAcross(qreal width, qreal height) {
    QLinearGradient gradient = Brand::candy(false);
    // In logical mode, with stops at x 0 and the full width, the gradient spans the whole bar: a
    // 40% fill shows only the first 40% of its colours.
    gradient.setCoordinateMode(QGradient::LogicalMode);
    gradient.setStart(0, height / 2);
    gradient.setFinalStop(width, height / 2);
    return gradient;
}

} // namespace

CandyBar::CandyBar(std::optional<double> share, std::optional<double> phase, QWidget* parent)
    : QWidget(parent), m_share(share), m_phase(phase) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(int(height));
    m_clock.start();
    m_frames = new QTimer(this);
    m_frames->setInterval(OmbTokens::Motion::frameMs);
    // Each tick repaints and then re-checks, so the timer stops on the first tick after the spring
    // ends.
    connect(m_frames, &QTimer::timeout, this, [this] {
        update();
        schedule();
    });
    // An indeterminate bar has no percentage, so its accessible name is empty.
    setAccessibleName(m_share ? NativeFormat::percent(*m_share, QLocale().name()) : QString());
}

QSize CandyBar::sizeHint() const { return {120, int(height)}; }

void CandyBar::setShare(double share) {
    // Measured on the widget's own clock, the same one `shownShare` and `animating` read.
    const double seconds = double(m_clock.nsecsElapsed()) / 1e9;
    // The first share starts where it ends, so it shows at once; later shares start from the value
    // shown mid-spring, so the fill never jumps.
    const double from = m_share ? shownShare() : share;
    m_share = share;
    // The fill springs whatever reduced motion says: it only grows or shrinks in place.
    m_spring = ToastAnimation::springing(OmbTokens::Motion::step, from, share, seconds);
    setAccessibleName(NativeFormat::percent(share, QLocale().name()));
    update();
    schedule();
}

void CandyBar::setPhase(std::optional<double> phase) {
    m_phase = phase;
    update();
    schedule();
}

double CandyBar::now() { return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0 - kReferenceDate; }

double CandyBar::shownShare() const {
    const double seconds = double(m_clock.nsecsElapsed()) / 1e9;
    // Once the spring has ended, or if none was made, the stored share is shown.
    if (m_spring && m_spring->runningAt(seconds))
        return m_spring->valueAt(seconds);
    return m_share.value_or(0);
}

bool CandyBar::animating() const {
    if (!isVisible())
        return false;
    // An indeterminate bar moves for as long as it is shown, unless a fixed phase holds it still.
    if (!m_share)
        return !m_phase.has_value();
    // A determinate bar redraws only while its spring runs.
    return m_spring && m_spring->runningAt(double(m_clock.nsecsElapsed()) / 1e9);
}

void CandyBar::schedule() {
    if (animating()) {
        // Restarting an active QTimer would reset its interval, so it is started only when idle.
        if (!m_frames->isActive())
            m_frames->start();
    } else {
        m_frames->stop();
    }
}

void CandyBar::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    schedule();
}

void CandyBar::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Stopped at once, so a hidden bar spends no frames.
    m_frames->stop();
}

void CandyBar::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // `schedule` re-reads visibility and state, which a new parent or a dynamic property change
    // can alter.
    if (event->type() == QEvent::DynamicPropertyChange || event->type() == QEvent::ParentChange)
        schedule();
}

CandyBar::Shuttle CandyBar::shuttleAt(double seconds) const {
    const qreal w = QWidget::width();
    Shuttle shuttle;
    // Under reduced motion the shuttle fills the whole width and only its opacity changes, from
    // the fixed phase or the breathing curve.
    if (KitEnvironment::reduceMotion(this)) {
        const double m = m_phase.value_or(KitMeasures::candyBreath(seconds));
        shuttle.left = 0;
        shuttle.width = w;
        shuttle.opacity = KitMeasures::candyBreathOpacity(m);
    } else {
        const double p = m_phase.value_or(KitMeasures::candyShuttle(seconds));
        shuttle.width = KitMeasures::candyShuttleWidth * w;
        // The phase runs the shuttle from the left end at 0 to the right end at 1: with a
        // 200-point bar and a 60-point shuttle, a phase of 0.5 gives a left edge of 70.
        shuttle.left = (w - shuttle.width) * p;
    }
    return shuttle;
}

void CandyBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bar(0, 0, QWidget::width(), height);
    const QPainterPath clip = capsule(bar);
    // Clipping to the capsule keeps the fill's and the shuttle's ends inside the track's rounded
    // ends.
    painter.setClipPath(clip);
    // The track is drawn in the palette's line colour under the fill.
    painter.fillPath(clip, OmbPalette::of(KitEnvironment::scheme(this)).line.color());
    const QBrush candy = candyAcross(bar.width(), bar.height());
    if (m_share) {
        const qreal fill = filled(shownShare(), bar.width());
        // A fill of zero width draws nothing.
        if (fill > 0)
            painter.fillPath(capsule(QRectF(0, 0, fill, height)), candy);
        // A determinate bar never draws a shuttle.
        return;
    }
    // The shuttle carries the whole gradient on itself.
    const Shuttle shuttle = shuttleAt(now());
    // The opacity stays at 1 unless reduced motion makes the bar breathe.
    painter.setOpacity(shuttle.opacity);
    painter.fillPath(capsule(QRectF(shuttle.left, 0, shuttle.width, height)), Brand::candy(false));
}

} // namespace ombrix
