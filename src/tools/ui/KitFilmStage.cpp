#include "tools/ui/KitFilmStage.h"

#include "design/Toast.h"
#include "design/ui/KitEnvironment.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cmath>

namespace ombrix::KitFilm {

namespace {

constexpr double kSettle = 0.3;
constexpr double kFrameRate = 60;
constexpr double kScale = 2;

// Real time, on the media clock the toast is filmed by.
class RealClock final : public FilmClock {
public:
    double now() const override { return Toast::mediaTime(); }
    void runUntil(double moment) override {
        const double wait = moment - now();
        if (!(wait > 0)) {
            QCoreApplication::processEvents();
            return;
        }
        QEventLoop loop;
        QTimer::singleShot(std::chrono::milliseconds(std::llround(std::ceil(wait * 1000))), Qt::PreciseTimer, &loop,
                           &QEventLoop::quit);
        loop.exec();
    }
};

} // namespace

FilmClock& FilmClock::real() {
    static RealClock clock;
    return clock;
}

Stage::Stage(std::unique_ptr<QWidget> view, FilmClock& clock) : m_view(std::move(view)), m_clock(clock) {
    // Shown to Qt, so that it lays out, polishes and runs its timers, but never mapped on a display.
    m_view->setAttribute(Qt::WA_DontShowOnScreen);
    KitEnvironment::setScheme(m_view.get(), ColorScheme::light);
    KitEnvironment::setReduceMotion(m_view.get(), false);
    m_view->resize(m_view->sizeHint().expandedTo(m_view->minimumSize()));
    m_view->show();
    m_clock.runUntil(m_clock.now() + kSettle);
}

Stage::~Stage() { m_view->close(); }

QImage Stage::picture() const {
    QImage image(m_view->size() * kScale, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return image;
    image.setDevicePixelRatio(kScale);
    image.fill(Qt::transparent);
    // Children only: the window's own background would cover the alpha the films read.
    m_view->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

void Stage::film(double seconds, const std::function<void(double elapsed)>& sample) const {
    const double start = m_clock.now();
    sample(0);
    for (int k = 1; m_clock.now() - start < seconds; ++k) {
        m_clock.runUntil(start + k / kFrameRate);
        sample(m_clock.now() - start);
    }
}

} // namespace ombrix::KitFilm
