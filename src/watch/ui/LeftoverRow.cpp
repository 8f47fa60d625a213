/*
 * Draws one group of leftover processes as a single painted line: the name, its port tags, the
 * session text, and the bytes in the memory column, with the processor column left empty. sizeHint
 * and minimumSizeHint measure the same pieces that paintEvent lays out. fixedWidth serves both the
 * measuring and the painting, so the two agree on what follows the name. set swaps in new data,
 * asks the layout to run again only when the hint moved, and repaints.
 */
#include "watch/ui/LeftoverRow.h"

#include "design/OmbTokens.h"
#include "watch/ui/ActivityPaint.h"
#include "watch/ui/ActivityView.h"
#include "watch/ui/Tag.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace ombrix {

namespace {

using namespace OmbTokens;

QFont titleFont() { return ActivityPaint::body(TextSize::control); }
QFont sessionFont() { return ActivityPaint::body(TextSize::note); }
QFont bytesFont() { return ActivityPaint::body(TextSize::detail); }

// The line is as tall as the tallest of the three fonts and a tag, so no piece centred on the
// middle reaches past the padding.
double lineHeight() {
    return std::max({ActivityPaint::height(titleFont()), ActivityPaint::height(sessionFont()),
                     ActivityPaint::height(bytesFont()), Tag::size(QStringLiteral("0")).height()});
}

// The baseline that centres a text of `font` on `middle`.
double centred(double middle, const QFont& font) {
    // For example, with middle 20, a font 14 high and ascent 11, the baseline is 20 - 7 + 11 = 24,
    // and the text's box runs from 13 to 27.
    return middle - ActivityPaint::height(font) / 2 + ActivityPaint::ascent(font);
}

} // namespace

LeftoverRow::LeftoverRow(ActivityPage::Leftover leftover, QWidget* parent)
    : QWidget(parent), m_leftover(std::move(leftover)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void LeftoverRow::set(const ActivityPage::Leftover& leftover) {
    // Equal data has nothing to measure or draw.
    if (leftover == m_leftover)
        return;
    // The hint is taken before the change. Only a different one makes the layout run again, while
    // every change repaints.
    const QSize before = sizeHint();
    m_leftover = leftover;
    if (sizeHint() != before)
        updateGeometry();
    update();
}

double LeftoverRow::fixedWidth() const {
    double fixed = 0;
    for (const QString& port : m_leftover.ports)
        fixed += kSpacing + Tag::size(port).width();
    if (m_leftover.session)
        fixed += kSpacing + ActivityPaint::width(*m_leftover.session, sessionFont());
    return fixed;
}

QSize LeftoverRow::sizeHint() const {
    const double text = ActivityPaint::width(m_leftover.title, titleFont()) + fixedWidth();
    // The full width is 16 on each side, the whole name with its tags and session text, 8 before
    // the figures, and both columns. The ceil keeps int rounding from cutting a fraction of the
    // text.
    return {int(std::ceil(Space::s16 + text + Space::s8 + ActivityView::memoryColumn + ActivityView::cpuColumn +
                          Space::s16)),
            minimumSizeHint().height()};
}

// Narrower than its texts: they are cut before the window grows.
QSize LeftoverRow::minimumSizeHint() const {
    // At this width, paintEvent finds end equal to left, so the name gets no room while both
    // columns keep their full width. The height is 8 above and below the line.
    return {int(2 * Space::s16 + Space::s8 + ActivityView::memoryColumn + ActivityView::cpuColumn),
            int(std::ceil(Space::s8 + lineHeight() + Space::s8))};
}

void LeftoverRow::paintEvent(QPaintEvent*) {
    const OmbPalette palette = ActivityPaint::palette(this);
    QPainter painter(this);
    const double left = Space::s16;
    const double right = width() - Space::s16;
    // The columns are measured from the right edge, so they stand at the same place in every row
    // at any width.
    const double memoryLeft = right - ActivityView::cpuColumn - ActivityView::memoryColumn;
    const double end = memoryLeft - Space::s8;
    // The line's middle sits 8 below the top, matching the padding that minimumSizeHint counts.
    const double middle = Space::s8 + lineHeight() / 2;

    const QFont title = titleFont();
    const QFont session = sessionFont();
    // The name gives way first, then the session text.
    const double titleRoom = std::max(0.0, end - left - fixedWidth());
    double x = left;
    ActivityPaint::line(painter, m_leftover.title, title, palette.text.color(), x, centred(middle, title), titleRoom);
    // The pen moves by what the name actually took, the lesser of its width and its room, so the
    // tags start right after a cut name.
    x += std::min(ActivityPaint::width(m_leftover.title, title), titleRoom);
    for (const QString& port : m_leftover.ports) {
        x += kSpacing;
        const QSizeF size = Tag::size(port);
        // A tag that would cross end is skipped rather than cut, but x still moves past it.
        if (x + size.width() <= end)
            Tag::paint(painter, QPointF(x, middle - size.height() / 2), port, palette);
        x += size.width();
    }
    // The session text gets whatever room is left before end, after the name and the tags.
    if (m_leftover.session) {
        x += kSpacing;
        ActivityPaint::line(painter, *m_leftover.session, session, palette.text3.color(), x, centred(middle, session),
                            end - x);
    }
    const QFont bytes = bytesFont();
    // The bytes are placed at the memory column's left edge and take its width, on the same middle
    // as the name.
    ActivityPaint::line(painter, m_leftover.bytes, bytes, palette.text2.color(), memoryLeft, centred(middle, bytes),
                        ActivityView::memoryColumn, true, true);
}

} // namespace ombrix
