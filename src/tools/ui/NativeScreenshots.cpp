#include "tools/ui/NativeScreenshots.h"

#include "foundation/NativeFlowError.h"
#include "platform/CaptureFile.h"
#include "tools/NativeShotOutput.h"
#include "tools/ui/NativeShotWindow.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cmath>

namespace ombrix::NativeScreenshots {

namespace {

using namespace std::chrono_literals;

constexpr int kCaptureScale = 2;
constexpr int kRenderScale = 2;
// The views lay out, measure and report their heights while the event loop runs: first a longer slice for the
// first layout and the page state, then a short one after each change of height.
constexpr auto kFirstPump = 300ms;
constexpr auto kPassPump = 100ms;

// Runs the event loop for `time`, waiting for what comes in meanwhile (processing what is queued alone would not
// give timers and answers their turn).
// Answers the time it took, in milliseconds.
double pump(std::chrono::milliseconds time) {
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    QTimer::singleShot(time, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
    return double(clock.nsecsElapsed()) / 1e6;
}

} // namespace

void draw(std::unique_ptr<QWidget> view, double height, bool dark, const QString& file, double width,
          NativeShotFit::Want fit) {
    // A run whose last image could not be written ends here rather than after another render.
    NativeShotOutput::check();
    QElapsedTimer clock;
    clock.start();
    // The window takes the view and closes with it, also when a step below throws.
    NativeShotWindow window(std::move(view), dark);
    window.setContentSize(width, height);
    window.show();
    double pumped = pump(kFirstPump);

    const NativeShotFit::Outcome outcome = NativeShotFit::settle(height, fit, [&](double e) {
        window.setContentSize(width, e);
        pumped += pump(kPassPump);
    });
    const double expected = outcome.height;

    QImage image(QSize(int(std::trunc(2 * width)), int(std::trunc(2 * expected))), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        throw NativeFlowError(QStringLiteral("Native view rendering failed"));
    NativeShotOutput::line(NativeShotOutput::renderLine(file, window.view()->height(), expected, image.size()));
    image.setDevicePixelRatio(kRenderScale);
    image.fill(Qt::transparent);
    window.render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    NativeShotOutput::save(file, std::move(image), QStringLiteral("Native view rendering failed"));
    window.hide();
    NativeShotOutput::timing(file, double(clock.nsecsElapsed()) / 1e6, pumped);
}

void capture(QWidget& view, const QString& path) {
    const QSize size = view.size();
    if (size.width() <= 0 || size.height() <= 0 || size.width() > kCaptureMaxWidth || size.height() > kCaptureMaxHeight)
        throw NativeFlowError(QStringLiteral("Invalid own-view dimensions"));
    QImage image(size * kCaptureScale, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        throw NativeFlowError(QStringLiteral("Own-view export failed"));
    image.setDevicePixelRatio(kCaptureScale);
    image.fill(Qt::transparent);
    view.render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    const QByteArray data = NativeShotOutput::png(image);
    if (data.isEmpty())
        throw NativeFlowError(QStringLiteral("Own-view export failed"));
    if (const auto failure = CaptureFile::write(path, data))
        throw NativeFlowError(*failure);
}

} // namespace ombrix::NativeScreenshots
