#include "platform/StatusAnchor.h"

#include <QGuiApplication>
#include <QScreen>

namespace ombrix {

StatusAnchor& StatusAnchor::shared() {
    static StatusAnchor anchor;
    return anchor;
}

QRectF StatusAnchor::resolve(const std::optional<QRectF>& trayGeometry, const std::optional<QPointF>& lastClick,
                             const PanelSide::Screen& primaryScreen) {
    if (trayGeometry && !trayGeometry->isEmpty())
        return *trayGeometry;
    // The pixel clicked stands for the icon: what opens beside it leaves it uncovered, the pointer off the window.
    if (lastClick)
        return QRectF(*lastClick, QSizeF(1, 1));
    // A StatusNotifier host says where its icon is only with a click. Until then the panel's strip tells its edge.
    const QRectF& frame = primaryScreen.frame;
    const QRectF& free = primaryScreen.available;
    const bool bottomPanel = frame.bottom() - free.bottom() > free.top() - frame.top();
    return QRectF(QPointF(free.right(), bottomPanel ? free.bottom() : free.top()), QSizeF(0, 0));
}

void StatusAnchor::setTrayGeometry(const QRectF& geometry) {
    m_tray = geometry.isEmpty() ? std::nullopt : std::optional<QRectF>(geometry);
}

void StatusAnchor::noteClick(const QPointF& position) { m_click = position; }

QRectF StatusAnchor::rect() const {
    const QScreen* primary = QGuiApplication::primaryScreen();
    return resolve(m_tray, m_click, primary ? PanelSide::read(*primary) : PanelSide::Screen{});
}

} // namespace ombrix
