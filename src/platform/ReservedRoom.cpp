#include "platform/ReservedRoom.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ombrix {

namespace {

// The numbers of one monitor's work area.
constexpr qsizetype kAreaFields = 4;
// How far from a whole point a division by the screen's ratio may land when it means that point.
constexpr double kWholePointSlack = 1e-6;

// A pixel's column and row: a monitor's right and bottom edges are its neighbour's left and top.
bool holdsPixel(const QRect& monitor, const QPointF& point) {
    return point.x() >= monitor.left() && point.x() < monitor.left() + monitor.width() &&
           point.y() >= monitor.top() && point.y() < monitor.top() + monitor.height();
}

// The monitor's whole pixels: a screen Qt scales by a fraction may end inside one.
QRect monitorOf(const ScreenPixels::Screen& screen) {
    const QRectF pixels = ScreenPixels::inPixels(screen);
    return QRect(QPoint(int(std::lround(pixels.left())), int(std::lround(pixels.top()))),
                 QPoint(int(std::lround(pixels.right())) - 1, int(std::lround(pixels.bottom())) - 1));
}

// `free`, a part of the screen's `monitor`, in Qt's coordinates of the screen.
QRectF inQt(const QRect& free, const QRect& monitor, const ScreenPixels::Screen& screen) {
    if (free == monitor)
        return screen.frame;
    // In whole points, as Qt gives its own areas and as windows stand: a panel that ends inside a point takes it.
    const QRectF points = ScreenPixels::toQt(QRectF(free), screen);
    const QPointF topLeft(std::ceil(points.left() - kWholePointSlack), std::ceil(points.top() - kWholePointSlack));
    const QPointF bottomRight(std::floor(points.right() + kWholePointSlack),
                              std::floor(points.bottom() + kWholePointSlack));
    return QRectF(topLeft, bottomRight);
}

} // namespace

QList<QRect> ReservedRoom::workAreasOf(const QList<quint32>& values) {
    QList<QRect> areas;
    for (qsizetype at = 0; at + kAreaFields <= values.size(); at += kAreaFields) {
        // Only a broken list holds numbers past what a screen can measure: they stop at the largest place Qt holds.
        const auto number = [&values, at](qsizetype field) {
            return int(std::min<quint32>(values[at + field], quint32(std::numeric_limits<int>::max())));
        };
        const QRect area(number(0), number(1), number(2), number(3));
        if (!area.isEmpty())
            areas.append(area);
    }
    return areas;
}

QRect ReservedRoom::freeIn(const QRect& monitor) const {
    QRect free = DockStruts::freeIn(monitor, strips);
    for (const QRect& area : workAreas) {
        if (!holdsPixel(monitor, QRectF(area).center()))
            continue;
        const QRect narrowed = free & area;
        if (!narrowed.isEmpty())
            free = narrowed;
    }
    return free;
}

std::optional<QRect> ReservedRoom::screenWorkAreaOf(const QList<quint32>& values, quint32 desktop) {
    const qsizetype at = values.size() >= (qsizetype(desktop) + 1) * kAreaFields ? qsizetype(desktop) * kAreaFields : 0;
    const QList<QRect> area = workAreasOf(values.mid(at, kAreaFields));
    return area.isEmpty() ? std::nullopt : std::optional<QRect>(area.first());
}

QRectF ReservedRoom::freeIn(const ScreenPixels::Screen& screen) const {
    const QRect monitor = monitorOf(screen);
    return inQt(freeIn(monitor), monitor, screen);
}

QRectF ReservedRoom::announcedIn(const ScreenPixels::Screen& screen) const {
    const QRect monitor = monitorOf(screen);
    const QRect announced = screenWorkArea ? monitor & *screenWorkArea : QRect();
    return inQt(announced.isEmpty() ? monitor : announced, monitor, screen);
}

} // namespace ombrix
