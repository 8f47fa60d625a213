#include "tools/ui/NativeScreenshots.h"

#include "foundation/NativeFlowError.h"
#include "platform/CaptureFile.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QWidget>

namespace ombrix::NativeScreenshots {

namespace {

constexpr int kCaptureScale = 2;

} // namespace

void run(const QString&, const QString&, const std::optional<QString>&) {
    throw NativeFlowError(QStringLiteral("The screenshot renderer is not part of this build yet."));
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
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG") || data.isEmpty())
        throw NativeFlowError(QStringLiteral("Own-view export failed"));
    if (const auto failure = CaptureFile::write(path, data))
        throw NativeFlowError(*failure);
}

} // namespace ombrix::NativeScreenshots
