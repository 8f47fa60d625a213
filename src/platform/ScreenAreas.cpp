/*
 * Reads every Qt screen once and keeps each one's frame, scale, free area and whether something
 * reserves room on it. On X11 the free area comes from the X server's reserved room, and sway's
 * free part is also passed in. Later questions work on that snapshot without asking the window
 * system again: the screen holding an anchor, the panel's screen, the primary. `read` builds the
 * list through `screenOf`, and the lookups only search it.
 */
#include "platform/ScreenAreas.h"

#include "platform/ReservedRoom.h"
#include "platform/ScreenPixels.h"
#include "platform/SwayWorkAreas.h"
#include "platform/X11Clients.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace ombrix {

namespace {

// A point's column and row: a screen's right and bottom edges are the first column and row of its neighbour.
bool holdsPoint(const QRectF& frame, const QPointF& point) {
    // Half-open on the right and bottom. A point at x == right() belongs to the screen to the
    // right, so two touching screens never both claim it.
    return point.x() >= frame.left() && point.x() < frame.right() && point.y() >= frame.top() &&
           point.y() < frame.bottom();
}

} // namespace

ScreenAreas ScreenAreas::read() {
    const QList<QScreen*> screens = QGuiApplication::screens();
    // With no screens the snapshot is empty, and `primary`, `holding` and `panels` all return
    // none.
    if (screens.isEmpty())
        return {};
    std::optional<ReservedRoom> reserved;
    // The reserved room is read once and shared by every screen below. It stays empty when the
    // application has no X11 connection, and each screen then keeps Qt's available area.
    if (const std::optional<X11Clients> clients = X11Clients::application())
        reserved = clients->reservedRoom();
    const QScreen* primary = QGuiApplication::primaryScreen();
    QList<Screen> read;
    read.reserve(screens.size());
    for (const QScreen* screen : screens) {
        const QRectF frame(screen->geometry());
        const double ratio = screen->devicePixelRatio();
        const std::optional<QRectF> swaysFree =
            SwayWorkAreas::shared().availableIn(ScreenPixels::inPixels({frame, ratio}));
        read.append(screenOf(frame, ratio, screen == primary, QRectF(screen->availableGeometry()), reserved,
                             swaysFree));
    }
    return ScreenAreas(std::move(read));
}

ScreenAreas::Screen ScreenAreas::screenOf(const QRectF& frame, double ratio, bool primary, const QRectF& qtsAvailable,
                                          const std::optional<ReservedRoom>& reserved,
                                          const std::optional<QRectF>& swaysFree) {
    QRectF available = qtsAvailable;
    QRectF own = available;
    if (reserved) {
        const ScreenPixels::Screen scaled{frame, ratio};
        // The window manager's work area as it is now, not as Qt last heard of it.
        available = reserved->announcedIn(scaled);
        // Qt knows of one work area for the whole X screen: the struts and the work areas say what is taken of
        // each monitor.
        own = reserved->freeIn(scaled);
        // Intersect only when they overlap. Two disjoint rectangles would intersect to an empty
        // one, so in that case the announced work area is kept as it is.
        if (own.intersects(available))
            available &= own;
    }
    const PanelSide::Screen sides = PanelSide::read(frame, available, swaysFree, ratio);
    // This uses `own`, this monitor's free part, rather than `available`. A panel on another
    // monitor therefore does not mark this screen as reserved.
    const bool narrowed = PanelSide::read(frame, own, swaysFree, ratio).available != frame;
    return {sides, ratio, primary, narrowed};
}

std::optional<ScreenAreas::Screen> ScreenAreas::primary() const {
    const auto found =
        std::find_if(m_screens.cbegin(), m_screens.cend(), [](const Screen& screen) { return screen.primary; });
    if (found != m_screens.cend())
        return *found;
    // With no screen flagged primary, the first screen stands in.
    return m_screens.isEmpty() ? std::nullopt : std::optional<Screen>(m_screens.first());
}

std::optional<ScreenAreas::Screen> ScreenAreas::holding(const QRectF& anchor) const {
    for (const Screen& screen : m_screens) {
        if (holdsPoint(screen.sides.frame, anchor.center()))
            return screen;
    }
    for (const Screen& screen : m_screens) {
        // Second pass with the anchor's top-left and an inclusive test. A zero-size anchor at x ==
        // right() of the rightmost screen fails the half-open test but is caught here.
        if (screen.sides.frame.contains(anchor.topLeft()))
            return screen;
    }
    return primary();
}

std::optional<ScreenAreas::Screen> ScreenAreas::panels() const {
    const auto narrowed = [](const Screen& screen) { return screen.reserved; };
    const std::optional<Screen> first = primary();
    // No screens, or a primary that something already narrows, ends the search.
    if (!first || narrowed(*first))
        return first;
    const auto found = std::find_if(m_screens.cbegin(), m_screens.cend(), narrowed);
    return found != m_screens.cend() ? *found : first;
}

} // namespace ombrix
