/*
 * Computes menu row geometry from sizes the caller measured; only the width helpers read font
 * metrics. layOut places parts from the right edge leftward: first the accessory box or the
 * trailing margin, then the detail, then the gauge track. Each placed part moves a running right
 * edge further left, and the title takes what remains after its x. The width overloads sum the
 * same constants the other way, from the title origin outward, and the widest row sets the menu's
 * width.
 */
#include "design/MenuRowLayout.h"

#include "design/OmbTokens.h"

#include <QFontMetricsF>
#include <QGuiApplication>

#include <algorithm>
#include <cmath>

namespace ombrix {

namespace {

// The row's trailing margin, and the room the menu keeps after it.
constexpr qreal kTrailing = 18;
constexpr qreal kTrailingSlack = 2;
// The accessory box stands this far from the row's right edge; titles and details keep 6 points from it.
constexpr qreal kAccessoryEnd = 14;
constexpr qreal kAccessoryGap = 6;
// Between a detail or gauge and what stands left of it.
constexpr qreal kColumnGap = 24 - 4;
// How far a gauge may stand from the detail to its right.
constexpr qreal kGaugeToDetail = 12;
// A gauge without a detail keeps the whole gauge column and the gauge itself.
constexpr qreal kGaugeAlone = 160;
// Added to a header's pixel-title width when a width is summed; layOut does not use it.
constexpr qreal kHeaderExtra = 4;
constexpr qreal kTitleSlack = 2;

// Never below guessedTitleX, even when a measured title stands further left.
qreal titleOrigin(const std::optional<MenuRowLayout::Measured>& measured) {
    return std::max(MenuRowLayout::guessedTitleX, measured ? measured->x : 0.0);
}

// Infinities, NaN and negatives give 0; finite values above 1 give 1.
qreal clampedShare(double share) { return std::isfinite(share) && share >= 0 ? std::min(share, 1.0) : 0.0; }

} // namespace

qreal MenuRowLayout::gaugeFill(double share) {
    const qreal s = clampedShare(share);
    // A share of 0.05 gives 2 points, raised to 4; a share of 0.5 gives 20.
    return s == 0 ? 0 : std::max(s * gaugeWidth, gaugeHeight);
}

MenuRowLayout::Frames MenuRowLayout::layOut(const Input& input) {
    Frames frames;
    const qreal width = input.size.width();
    const qreal rowHeight = input.size.height();
    const MenuRowContent& content = input.content;
    // Inset 5 points on both sides, and zero wide for a row narrower than 10.
    frames.selection = QRectF(selectionInset, 0, std::max<qreal>(width - 2 * selectionInset, 0), rowHeight);

    // Unlike titleOrigin, this takes a measured x as it is, even below guessedTitleX.
    const qreal titleX = input.measured ? input.measured->x : guessedTitleX;
    qreal titleY = 0;
    qreal titleHeight = 0;
    if (input.measured) {
        titleY = input.measured->y;
        titleHeight = input.measured->height;
    } else {
        titleHeight = input.labelHeight;
        // Without a measurement, the title is centred vertically on its label height.
        titleY = (rowHeight - titleHeight) * 0.5;
    }

    qreal right = 0;
    if (content.accessory != MenuRowContent::Accessory::none) {
        // With width 300 the box spans 270..286, and text must end by 264.
        const QRectF box(width - kAccessoryEnd - accessorySize, (rowHeight - accessorySize) * 0.5, accessorySize,
                         accessorySize);
        frames.accessory = box;
        right = box.left() - kAccessoryGap;
    } else {
        // Without an accessory, text may run to 16 points from the edge.
        right = width - kTrailing + kTrailingSlack;
    }

    if (content.detail) {
        const qreal w = std::ceil(input.detailSize.width());
        qreal y = titleY;
        qreal h = titleHeight;
        // A header's detail is sized and centred on its own instead of sharing the title's line.
        if (content.header) {
            h = std::ceil(input.detailSize.height());
            y = std::floor((rowHeight - h) * 0.5);
        }
        frames.detail = QRectF(right - w, y, w, h);
        right = frames.detail->left() - kColumnGap;
    }

    if (content.gauge) {
        // The nearer of two limits: 116 points from the row's edge, or 12 left of the detail. With
        // width 300, no accessory and a 30-point detail, the detail spans 254..284 and right
        // becomes 234. The track then ends at min(184, 242) = 184 and spans 144..184.
        const qreal trackRight =
            std::min(width - kTrailing + kTrailingSlack - gaugeColumn, right + kColumnGap - kGaugeToDetail);
        const QRectF track(trackRight - gaugeWidth, std::floor((rowHeight - gaugeHeight) * 0.5), gaugeWidth,
                           gaugeHeight);
        frames.track = track;
        const qreal filled = gaugeFill(content.gauge->share);
        // An empty share gets no fill frame at all rather than a zero-wide one.
        if (filled > 0)
            frames.fill = QRectF(track.left(), track.top(), filled, gaugeHeight);
        right = track.left() - kColumnGap;
    }

    const qreal x = titleX + content.indent * indentStep;
    // The title never gets a negative width when the right-hand parts crowd it out.
    frames.title = QRectF(x, titleY, std::max<qreal>(right - x, 0), titleHeight);
    if (input.checkSize) {
        const QSizeF check = *input.checkSize;
        // The check mark ends where the title starts, so it follows the indent.
        frames.check =
            QRectF(x - check.width(), std::floor((rowHeight - check.height()) * 0.5), check.width(), check.height());
    }
    return frames;
}

QFont MenuRowLayout::menuFont() { return QGuiApplication::font(); }

qreal MenuRowLayout::fieldWidth(const QString& text) {
    return std::ceil(QFontMetricsF(menuFont()).horizontalAdvance(text));
}

Brand::Title MenuRowLayout::pixelTitle(const QString& title) {
    return Brand::title(title, OmbTokens::PixelSize::label);
}

// Each row is ceiled on its own and the widest wins; empty contents give 0.
qreal MenuRowLayout::width(const QList<MenuRowContent>& contents, const std::optional<Measured>& measured) {
    const qreal x = titleOrigin(measured);
    qreal widest = 0;
    for (const MenuRowContent& content : contents) {
        qreal title = 0;
        if (content.header) {
            const Brand::Title pixel = pixelTitle(content.title);
            title = std::ceil(QFontMetricsF(pixel.font).horizontalAdvance(pixel.text)) + kHeaderExtra;
        } else {
            title = fieldWidth(content.title);
        }
        const bool accessory = content.accessory != MenuRowContent::Accessory::none;
        qreal trailing = accessory ? kAccessoryEnd + accessorySize + kAccessoryGap : kTrailing - kTrailingSlack;
        if (content.detail) {
            const qreal d = fieldWidth(*content.detail);
            if (content.gauge)
                trailing += std::max(d + kGaugeToDetail, gaugeColumn) + gaugeWidth + kColumnGap;
            else if (d > 0)
                trailing += d + kColumnGap;
        } else if (content.gauge) {
            // 100 + 40 + 20: the same column, track and gap as with a detail.
            trailing += kGaugeAlone;
        }
        widest = std::max(widest, std::ceil(trailing + (content.indent * indentStep + (x + kTitleSlack) + title)));
    }
    return widest;
}

qreal MenuRowLayout::width(const QStringList& titles, const QStringList& details, bool accessory,
                           const std::optional<Measured>& measured) {
    const qreal x = titleOrigin(measured);
    qreal titleWidth = 0;
    for (const QString& title : titles)
        titleWidth = std::max(titleWidth, fieldWidth(title));
    const qreal base = x + kTitleSlack + titleWidth;
    // With an accessory, 36 points (6 + 16 + 14) follow the titles and details are not measured.
    if (accessory)
        return std::ceil(base + kAccessoryGap + accessorySize + kAccessoryEnd);
    if (!details.isEmpty()) {
        qreal detailWidth = 0;
        for (const QString& detail : details)
            detailWidth = std::max(detailWidth, fieldWidth(detail));
        // The 20 matches kColumnGap between title and detail.
        return std::ceil(base + (detailWidth + 20) + kTrailing - kTrailingSlack);
    }
    // With x 21 and an 80-point title: ceil(21 + 2 + 80 + 16) = 119.
    return std::ceil(base + kTrailing - kTrailingSlack);
}

} // namespace ombrix
