#include "platform/DockStruts.h"

#include <algorithm>

namespace ombrix {

namespace {

// The numbers of a strut, as the window sets them: how deep each strip reaches from its edge, then the first and last
// pixel of each strip along its edge.
enum Field : int {
    kLeft,
    kRight,
    kTop,
    kBottom,
    kLeftStartY,
    kLeftEndY,
    kRightStartY,
    kRightEndY,
    kTopStartX,
    kTopEndX,
    kBottomStartX,
    kBottomEndX,
    kPartialFields
};
constexpr int kWholeFields = 4;

// A number of the strut inside [0, limit]: one past the screen means as far as the screen goes.
int within(quint32 value, int limit) { return int(std::min<quint32>(value, quint32(std::max(limit, 0)))); }

} // namespace

QList<DockStruts::Strip> DockStruts::of(const QList<quint32>& partial, const QList<quint32>& whole,
                                        const QSize& root) {
    QList<quint32> strut;
    if (partial.size() >= kPartialFields) {
        strut = partial.first(kPartialFields);
    } else if (whole.size() >= kWholeFields) {
        // The old form reserves each strip along its whole edge.
        const quint32 down = quint32(std::max(root.height() - 1, 0));
        const quint32 across = quint32(std::max(root.width() - 1, 0));
        strut = whole.first(kWholeFields) + QList<quint32>{0, down, 0, down, 0, across, 0, across};
    } else {
        return {};
    }
    const int width = root.width();
    const int height = root.height();
    // A strip from `start` to `end` (both included) along its edge.
    const auto along = [&strut](Field start, Field end, int limit) {
        const int first = within(strut[start], limit - 1);
        const int last = within(strut[end], limit - 1);
        return std::pair(first, last - first + 1);
    };
    QList<Strip> strips;
    const auto add = [&strips](Edge edge, const QRect& area) {
        if (area.isValid())
            strips.append({edge, area});
    };
    const int left = within(strut[kLeft], width);
    const int right = within(strut[kRight], width);
    const int top = within(strut[kTop], height);
    const int bottom = within(strut[kBottom], height);
    const auto [leftY, leftRows] = along(kLeftStartY, kLeftEndY, height);
    const auto [rightY, rightRows] = along(kRightStartY, kRightEndY, height);
    const auto [topX, topColumns] = along(kTopStartX, kTopEndX, width);
    const auto [bottomX, bottomColumns] = along(kBottomStartX, kBottomEndX, width);
    add(Edge::left, QRect(0, leftY, left, leftRows));
    add(Edge::right, QRect(width - right, rightY, right, rightRows));
    add(Edge::top, QRect(topX, 0, topColumns, top));
    add(Edge::bottom, QRect(bottomX, height - bottom, bottomColumns, bottom));
    return strips;
}

QRect DockStruts::freeIn(const QRect& monitor, const QList<Strip>& strips) {
    QRect free = monitor;
    for (const Strip& strip : strips) {
        if (!strip.area.intersects(monitor))
            continue;
        QRect cut = free;
        switch (strip.edge) {
        case Edge::left:
            cut.setLeft(std::max(cut.left(), strip.area.right() + 1));
            break;
        case Edge::right:
            cut.setRight(std::min(cut.right(), strip.area.left() - 1));
            break;
        case Edge::top:
            cut.setTop(std::max(cut.top(), strip.area.bottom() + 1));
            break;
        case Edge::bottom:
            cut.setBottom(std::min(cut.bottom(), strip.area.top() - 1));
            break;
        }
        if (cut.isValid())
            free = cut;
    }
    return free;
}

} // namespace ombrix
