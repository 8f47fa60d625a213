#include "platform/PanelSide.h"

#include "platform/DockStruts.h"
#include "platform/ScreenPixels.h"
#include "platform/SwayWorkAreas.h"
#include "platform/X11Clients.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace ombrix {

QScreen* PanelSide::screenFor(const QRectF& anchor) {
    if (QScreen* screen = QGuiApplication::screenAt(anchor.center().toPoint()))
        return screen;
    for (QScreen* screen : QGuiApplication::screens()) {
        if (QRectF(screen->geometry()).adjusted(0, 0, 1, 1).contains(anchor.topLeft()))
            return screen;
    }
    return QGuiApplication::primaryScreen();
}

std::optional<PanelSide::Screen> PanelSide::screenOf(const QRectF& anchor) {
    const QScreen* screen = screenFor(anchor);
    if (!screen)
        return std::nullopt;
    return read(*screen);
}

PanelSide::Screen PanelSide::read(const QScreen& screen) {
    const QRectF frame(screen.geometry());
    const double ratio = screen.devicePixelRatio();
    QRectF available(screen.availableGeometry());
    // With more than one monitor Qt leaves each whole: the panels' own struts say which strips are taken.
    if (const std::optional<X11Clients> clients = X11Clients::application()) {
        const QRectF docksLeave = DockStruts::freeIn(ScreenPixels::Screen{frame, ratio}, clients->reservedStrips());
        if (docksLeave.intersects(available))
            available &= docksLeave;
    }
    return read(frame, available, SwayWorkAreas::shared().availableIn(ScreenPixels::inPixels({frame, ratio})), ratio);
}

PanelSide::Screen PanelSide::read(const QRectF& frame, const QRectF& available,
                                  const std::optional<QRectF>& compositorsFree, double ratio) {
    // A work area the window system reports is the desktop's own word; only a screen left whole is asked about.
    const ScreenPixels::Screen scaled{frame, ratio};
    if (available != frame || !compositorsFree || ratio <= 0 ||
        !ScreenPixels::inPixels(scaled).contains(*compositorsFree))
        return Screen{frame, available};
    return Screen{frame, ScreenPixels::toQt(*compositorsFree, scaled)};
}

PanelSide::Side PanelSide::sideOf(const QRectF& anchor, const Screen& screen) {
    return anchor.center().y() < screen.frame.center().y() ? Side::below : Side::above;
}

QRectF PanelSide::room(const QRectF& anchor, const Screen& screen, double gap) {
    double top = screen.available.top();
    double bottom = screen.available.bottom();
    if (sideOf(anchor, screen) == Side::below)
        top = std::max(top, anchor.bottom() + gap);
    else
        bottom = std::min(bottom, anchor.top() - gap);
    return QRectF(screen.available.left(), top, screen.available.width(), std::max(0.0, bottom - top));
}

QRectF PanelSide::place(const QSizeF& size, double x, const QRectF& anchor, const Screen& screen, double gap) {
    const QRectF within = room(anchor, screen, gap);
    const double height = std::min(size.height(), within.height());
    // The right-hand limit wins when the room is narrower than the window: the right end stays on screen, where
    // trays usually sit.
    const double left = std::min(std::max(x, within.left()), within.right() - size.width());
    const double top = sideOf(anchor, screen) == Side::below ? within.top() : within.bottom() - height;
    return QRectF(left, top, size.width(), height);
}

} // namespace ombrix
