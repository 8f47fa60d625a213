#include "tools/NativeShotOutput.h"

#include "foundation/NativeFlowError.h"

#include <QFileInfo>
#include <QSaveFile>

#include <cmath>
#include <cstdio>

namespace ombrix {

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

void NativeShotOutput::write(const QString& path, const QByteArray& data) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
        throw NativeFlowError(QStringLiteral("Could not write %1: %2").arg(path, file.errorString()));
}

} // namespace ombrix
