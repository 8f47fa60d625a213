#pragma once

#include "platform/PanelSide.h"
#include "platform/ScreenAreas.h"

#include <QPointF>
#include <QRectF>

#include <optional>

namespace ombrix {

// Where "under the status item" is on this desktop: the tray icon's geometry when the tray host tells it; else the
// pixel of the last click on the item (where the host said it was, or else where the pointer was); else the right-hand
// corner of the panel's screen's free area on the panel's side (`ScreenAreas::panels`): the bottom one when the panel
// reserves a strip at the bottom, the top one otherwise. There is always an answer, so a toast or the popover never
// stays hidden for want of an anchor.
class StatusAnchor {
public:
    // The anchor, and while it is only the corner guessed before the host said anything of the item, the screen it
    // is guessed on: the icon is somewhere on that screen's panel.
    struct Place {
        QRectF rect;
        std::optional<PanelSide::Screen> guessedOn;
        bool operator==(const Place&) const = default;
    };

    // The one status item of the process; the delegate keeps it up to date.
    static StatusAnchor& shared();

    static QRectF resolve(const std::optional<QRectF>& trayGeometry, const std::optional<QPointF>& lastClick,
                          const PanelSide::Screen& panelsScreen);

    // An empty or null rectangle means the tray host does not say.
    void setTrayGeometry(const QRectF& geometry);
    // The last click on the item, in screen coordinates.
    void noteClick(const QPointF& position);
    // The anchor now, in screen coordinates (top-left origin), on `screens` as the placement read them.
    QRectF rect(const ScreenAreas& screens) const;
    // The same, with the screen it is guessed on while it is only the corner.
    Place place(const ScreenAreas& screens) const;

private:
    std::optional<QRectF> m_tray;
    std::optional<QPointF> m_click;
};

} // namespace ombrix
