#include "platform/StatusAnchor.h"

#include <algorithm>

namespace ombrix {

StatusAnchor& StatusAnchor::shared() {
    static StatusAnchor anchor;
    return anchor;
}

QRectF StatusAnchor::resolve(const std::optional<QRectF>& trayGeometry, const std::optional<QPointF>& lastClick,
                             const PanelSide::Screen& panelsScreen) {
    if (trayGeometry && !trayGeometry->isEmpty())
        return *trayGeometry;
    // The pixel clicked stands for the icon: what opens beside it leaves it uncovered, the pointer off the window.
    if (lastClick)
        return QRectF(*lastClick, QSizeF(1, 1));
    // A StatusNotifier host says where its icon is only with a click. Until then the panel's strip tells its edge.
    const QRectF& frame = panelsScreen.frame;
    const QRectF& free = panelsScreen.available;
    const bool bottomPanel = frame.bottom() - free.bottom() > free.top() - frame.top();
    // The corner's point lies on the screen: a rectangle's right edge is the first column past it, which beside a
    // monitor on the right is that monitor's, and what opens there would open on it. Above a bottom panel the point
    // stands on the panel's first row, on the screen as well.
    const double right = std::max(free.left(), free.right() - 1);
    return QRectF(QPointF(right, bottomPanel ? free.bottom() : free.top()), QSizeF(0, 0));
}

void StatusAnchor::setTrayGeometry(const QRectF& geometry) {
    m_tray = geometry.isEmpty() ? std::nullopt : std::optional<QRectF>(geometry);
}

void StatusAnchor::noteClick(const QPointF& position) { m_click = position; }

QRectF StatusAnchor::rect(const ScreenAreas& screens) const { return place(screens).rect; }

StatusAnchor::Place StatusAnchor::place(const ScreenAreas& screens) const {
    const std::optional<ScreenAreas::Screen> panels = screens.panels();
    const PanelSide::Screen sides = panels ? panels->sides : PanelSide::Screen{};
    const bool guessed = !m_tray && !m_click && panels;
    return {resolve(m_tray, m_click, sides), guessed ? std::optional<PanelSide::Screen>(sides) : std::nullopt};
}

} // namespace ombrix
