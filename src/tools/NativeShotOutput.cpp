#include "tools/NativeShotOutput.h"

#include "foundation/NativeFlowError.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSemaphore>
#include <QThreadPool>

#include <cmath>
#include <cstdio>
#include <exception>

namespace ombrix {

namespace {

// Qt turns a PNG's quality into zlib's effort ((100 - quality) * 9 / 91): 85 gives level 1, several times faster than
// the default at the size of a render and only somewhat larger.
constexpr int kPngQuality = 85;
// Renders come several hundred milliseconds apart and an image encodes in a few tens, so the queue is nearly always
// empty; should the disk stall, the renders wait rather than pile up images.
constexpr int kMostPendingImages = 4;

void print(const QString& text) {
    const QByteArray bytes = text.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

} // namespace

struct NativeShotOutput::Queue::State {
    // One thread, so pictures and lines are taken strictly in the order they were given.
    QThreadPool worker;
    QSemaphore room{kMostPendingImages};
    QMutex mutex;
    std::exception_ptr failure;

    std::exception_ptr failed() {
        const QMutexLocker lock(&mutex);
        return failure;
    }
    void fail(std::exception_ptr error) {
        const QMutexLocker lock(&mutex);
        if (!failure)
            failure = std::move(error);
    }
};

namespace {

// The queue of the run under way; touched on the main thread only.
NativeShotOutput::Queue::State* g_open = nullptr;

} // namespace

NativeShotOutput::Queue::Queue() : m_state(std::make_unique<State>()) {
    m_state->worker.setMaxThreadCount(1);
    Q_ASSERT(!g_open);
    g_open = m_state.get();
}

NativeShotOutput::Queue::~Queue() {
    m_state->worker.waitForDone();
    g_open = nullptr;
}

void NativeShotOutput::Queue::finish() {
    m_state->worker.waitForDone();
    if (const std::exception_ptr failure = m_state->failed())
        std::rethrow_exception(failure);
}

void NativeShotOutput::check() {
    if (!g_open)
        return;
    if (const std::exception_ptr failure = g_open->failed())
        std::rethrow_exception(failure);
}

void NativeShotOutput::line(const QString& text) {
    Queue::State* const state = g_open;
    if (!state) {
        print(text);
        return;
    }
    state->worker.start([state, text] {
        if (!state->failed())
            print(text);
    });
}

void NativeShotOutput::later(std::function<void()> picture) {
    check();
    Queue::State* const state = g_open;
    if (!state) {
        picture();
        return;
    }
    state->room.acquire();
    state->worker.start([state, picture = std::move(picture)] {
        if (!state->failed()) {
            try {
                picture();
            } catch (...) {
                state->fail(std::current_exception());
            }
        }
        state->room.release();
    });
}

void NativeShotOutput::save(const QString& path, QImage image, const QString& failure) {
    later([path, image = std::move(image), failure] {
        const QByteArray data = png(image);
        if (data.isEmpty())
            throw NativeFlowError(failure);
        write(path, data);
    });
}

QString NativeShotOutput::renderLine(const QString& file, double frame, double expected, const QSize& pixels) {
    return QStringLiteral("render %1 frame=%2 expected=%3 ")
               .arg(QFileInfo(file).fileName())
               .arg(qint64(std::trunc(frame)))
               .arg(qint64(std::trunc(expected))) +
           sizeText(pixels);
}

QString NativeShotOutput::sizeText(const QSize& pixels) {
    return QStringLiteral("size=%1x%2").arg(pixels.width()).arg(pixels.height());
}

void NativeShotOutput::timing(const QString& file, double totalMs, double pumpedMs) {
    static const bool wanted = qEnvironmentVariableIsSet("OMBRIX_SHOT_TIMING");
    if (!wanted)
        return;
    const QByteArray bytes = QStringLiteral("timing %1 total=%2 pumped=%3\n")
                                 .arg(QFileInfo(file).fileName())
                                 .arg(totalMs, 0, 'f', 1)
                                 .arg(pumpedMs, 0, 'f', 1)
                                 .toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

QByteArray NativeShotOutput::png(const QImage& image) {
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG", kPngQuality))
        return {};
    return data;
}

void NativeShotOutput::write(const QString& path, const QByteArray& data) {
    // A plain rewrite: the images are made again on every run, and waiting for each to reach the disk would cost
    // more than the render.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(data) != data.size() || !file.flush())
        throw NativeFlowError(QStringLiteral("Could not write %1: %2").arg(path, file.errorString()));
}

} // namespace ombrix
