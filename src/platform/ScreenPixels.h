#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>

namespace ombrix {

// The X server's pixels and Qt's coordinates on a screen Qt scales (QT_SCALE_FACTOR, QT_SCREEN_SCALE_FACTORS, or an
// X resolution above 96 dpi): Qt keeps each screen's corner where the X server has it and divides what lies beyond
// the corner by the screen's ratio. What other programs say of a place on the screen (a StatusNotifier host's click,
// sway's free area) is in the X server's pixels, and means another place to a scaled Qt until it is converted.
class ScreenPixels {
public:
    ScreenPixels() = delete;

    // A screen as Qt has it: its frame in Qt's coordinates, and the ratio Qt scales it by.
    struct Screen {
        QRectF frame;
        double ratio = 1;
    };

    // A screen's frame in the X server's pixels.
    static QRectF inPixels(const Screen& screen);
    // A point or an area in the X server's pixels, in Qt's coordinates of `screen`.
    static QPointF toQt(const QPointF& pixel, const Screen& screen);
    static QRectF toQt(const QRectF& pixels, const Screen& screen);
    // A point in Qt's coordinates of `screen`, in the X server's pixels: what another program is to be told of it.
    static QPointF toPixels(const QPointF& point, const Screen& screen);
    // A point in the X server's pixels, in Qt's coordinates of the screen that holds it (else of one whose edge it
    // touches, else of the first); as it is without a screen.
    static QPointF toQt(const QPointF& pixel, const QList<Screen>& screens);
    // The same on the screens of the application, where it runs on X11 (XWayland included); elsewhere a point other
    // programs give is in Qt's coordinates already.
    static QPointF fromServer(const QPointF& pixel);
};

} // namespace ombrix
