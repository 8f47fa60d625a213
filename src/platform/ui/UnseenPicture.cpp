/*
 * Sizes the buffer in device pixels, maps it, wraps it in a QImage only for the render, and unmaps
 * it once that image has gone out of scope.
 */
#include "platform/ui/UnseenPicture.h"

#include <QImage>
#include <QScreen>
#include <QWidget>

#include <sys/mman.h>

namespace ombrix::UnseenPicture {

void draw(QWidget& widget) {
    const QScreen* screen = widget.screen();
    const qreal scale = screen ? screen->devicePixelRatio() : 1.0;
    const QSize size = widget.size() * scale;
    if (size.isEmpty())
        return;
    // Four bytes per pixel: a 100×50 widget at scale 2 takes 200 × 4 = 800 bytes a line, 80 000
    // bytes in all.
    const qsizetype line = qsizetype(size.width()) * 4;
    const size_t bytes = size_t(line) * size_t(size.height());
    void* pages = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED)
        return;
    {
        QImage picture(static_cast<uchar*>(pages), size.width(), size.height(), line,
                       QImage::Format_ARGB32_Premultiplied);
        picture.setDevicePixelRatio(scale);
        widget.render(&picture);
    }
    ::munmap(pages, bytes);
}

} // namespace ombrix::UnseenPicture
