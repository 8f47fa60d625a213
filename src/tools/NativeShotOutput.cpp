#include "tools/NativeShotOutput.h"

#include "foundation/NativeFlowError.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <cstdio>

namespace ombrix {

namespace {

// Qt turns a PNG's quality into zlib's effort ((100 - quality) * 9 / 91): 85 gives level 1, several times faster than
// the default at the size of a render and only somewhat larger.
constexpr int kPngQuality = 85;

} // namespace

void NativeShotOutput::line(const QString& text) {
    const QByteArray bytes = text.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

QString NativeShotOutput::renderLine(const QString& file, double frame, double expected) {
    return QStringLiteral("render %1 frame=%2 expected=%3")
        .arg(QFileInfo(file).fileName())
        .arg(qint64(std::trunc(frame)))
        .arg(qint64(std::trunc(expected)));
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
