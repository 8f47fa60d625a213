/*
 * Converts between the X server's pixels and Qt's coordinates on scaled screens. Each screen's
 * top-left corner is the same in both, and offsets from it are multiplied or divided by the
 * screen's ratio. The list overload first finds the screen whose pixel area holds the point.
 * `fromServer` builds that list from the application's screens, only on the xcb platform.
 */
#include "platform/ScreenPixels.h"

#include <QGuiApplication>
#include <QScreen>

namespace ombrix {

QRectF ScreenPixels::inPixels(const Screen& screen) {
    // Only the size is scaled. For example, a frame of 1280x720 at (1920,0) with ratio 1.5 becomes
    // 1920x1080 at (1920,0).
    return QRectF(screen.frame.topLeft(), screen.frame.size() * screen.ratio);
}

QPointF ScreenPixels::toQt(const QPointF& pixel, const Screen& screen) {
    // A ratio of zero or below would divide by zero or mirror the point, so the pixel is returned
    // unchanged.
    if (screen.ratio <= 0)
        return pixel;
    const QPointF corner = screen.frame.topLeft();
    // On that screen, pixel (2220,300) becomes (1920,0) + (300,300)/1.5 = (2120,200).
    return corner + (pixel - corner) / screen.ratio;
}

QPointF ScreenPixels::toPixels(const QPointF& point, const Screen& screen) {
    const QPointF corner = screen.frame.topLeft();
    return corner + (point - corner) * screen.ratio;
}

QRectF ScreenPixels::toQt(const QRectF& pixels, const Screen& screen) {
    if (screen.ratio <= 0)
        return pixels;
    return QRectF(toQt(pixels.topLeft(), screen), pixels.size() / screen.ratio);
}

QPointF ScreenPixels::toQt(const QPointF& pixel, const QList<Screen>& screens) {
    // A pixel's column and row: a screen's right and bottom edges are the next screen's left and top.
    const auto holds = [&pixel](const QRectF& area) {
        return pixel.x() >= area.left() && pixel.x() < area.right() && pixel.y() >= area.top() &&
               pixel.y() < area.bottom();
    };
    for (const Screen& screen : screens) {
        if (holds(inPixels(screen)))
            return toQt(pixel, screen);
    }
    for (const Screen& screen : screens) {
        // Edges count here, so a pixel on the last column past every screen still finds one.
        if (inPixels(screen).contains(pixel))
            return toQt(pixel, screen);
    }
    // A point on no screen is converted by the first screen's corner and ratio.
    return screens.isEmpty() ? pixel : toQt(pixel, screens.first());
}

QPointF ScreenPixels::fromServer(const QPointF& pixel) {
    // On other platforms the point is already in Qt's coordinates.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return pixel;
    QList<Screen> screens;
    // The primary screen first: it stands for a point that lies on no screen.
    if (const QScreen* primary = QGuiApplication::primaryScreen())
        screens.append({QRectF(primary->geometry()), primary->devicePixelRatio()});
    for (const QScreen* screen : QGuiApplication::screens()) {
        // The primary is already first in the list; skipping it keeps it from appearing twice.
        if (screen != QGuiApplication::primaryScreen())
            screens.append({QRectF(screen->geometry()), screen->devicePixelRatio()});
    }
    return toQt(pixel, screens);
}

} // namespace ombrix
