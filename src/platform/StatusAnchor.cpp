#include "platform/StatusAnchor.h"

#include <QGuiApplication>
#include <QScreen>

namespace ombrix {

StatusAnchor& StatusAnchor::shared() {
    static StatusAnchor anchor;
    return anchor;
}

QRectF StatusAnchor::resolve(const std::optional<QRectF>& trayGeometry, const std::optional<QPointF>& lastClick,
                             const QRectF& primaryScreen) {
    if (trayGeometry && !trayGeometry->isEmpty())
        return *trayGeometry;
    // The pixel clicked stands for the icon: what opens beside it leaves it uncovered, the pointer off the window.
    if (lastClick)
        return QRectF(*lastClick, QSizeF(1, 1));
    return QRectF(QPointF(primaryScreen.x() + primaryScreen.width(), primaryScreen.y()), QSizeF(0, 0));
}

void StatusAnchor::setTrayGeometry(const QRectF& geometry) {
    m_tray = geometry.isEmpty() ? std::nullopt : std::optional<QRectF>(geometry);
}

void StatusAnchor::noteClick(const QPointF& position) { m_click = position; }

QRectF StatusAnchor::rect() const {
    const QScreen* primary = QGuiApplication::primaryScreen();
    return resolve(m_tray, m_click, primary ? QRectF(primary->availableGeometry()) : QRectF());
}

} // namespace ombrix
