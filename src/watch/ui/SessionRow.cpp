/*
 * Paints one session as a single button. The title comes first, with an optional state line, and
 * the memory and processor figures stand on the title's baseline. Below them is one line per group
 * of child processes, each with an arrow, a name, tags and bytes. rowHeight and textWidth measure
 * what paintEvent lays out, and both size hints build on them. Enter and leave events set the
 * hover flag, which only triggers a repaint. A click calls `open` with the session's pid. set
 * replaces the data and refreshes the tooltip and accessible texts.
 */
#include "watch/ui/SessionRow.h"

#include "design/OmbTokens.h"
#include "design/SymbolIcons.h"
#include "design/ui/NativeFocusRing.h"
#include "watch/ui/ActivityPaint.h"
#include "watch/ui/ActivityView.h"
#include "watch/ui/Tag.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace ombrix {

namespace {

using namespace OmbTokens;

QFont sessionTitleFont() { return ActivityPaint::body(TextSize::control); }
QFont noteFont() { return ActivityPaint::body(TextSize::note); }
QFont figuresFont() { return ActivityPaint::body(TextSize::detail); }

// A state line adds its own height plus kLineSpacing. An empty one takes no room, and paintEvent
// skips it in the same way.
double titleLineHeight(const ActivityPage::Session& session) {
    double height = ActivityPaint::height(sessionTitleFont());
    if (!session.line.isEmpty())
        height += SessionRow::kLineSpacing + ActivityPaint::height(noteFont());
    return height;
}

// The tags after a process group's name: the detached word first, then its ports.
QList<QString> tagsOf(const ActivityPage::Means& means, const QString& detached) {
    QList<QString> tags;
    if (means.detached)
        tags.append(detached);
    // A group that is not detached and has no ports gets an empty list, whose tagsWidth is 0.
    tags.append(means.ports);
    return tags;
}

double tagsWidth(const QList<QString>& tags) {
    double width = 0;
    // Each tag counts the spacing before it, so the sum fits right after a name. For example, tags
    // 30 and 40 wide give 6 + 30 + 6 + 40 = 82.
    for (const QString& tag : tags)
        width += SessionRow::kMeansSpacing + Tag::size(tag).width();
    return width;
}

double meansLineHeight() {
    // A process line is as tall as the tallest of the note text, a tag and the arrow, so whatever
    // is centred on its middle stays within it.
    return std::max(
        {ActivityPaint::height(noteFont()), Tag::size(QStringLiteral("0")).height(), SessionRow::kArrowSize});
}

} // namespace

SessionRow::SessionRow(ActivityPage::Session session, QString hint, QString detached, Open open, QWidget* parent)
    : QAbstractButton(parent),
      m_session(std::move(session)),
      m_hint(std::move(hint)),
      m_detached(std::move(detached)),
      m_open(std::move(open)) {
    // The height is fixed because it always comes from rowHeight, whatever width the layout gives.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Reached by Tab, not by a click: a click acts and leaves the keyboard where it was.
    setFocusPolicy(Qt::TabFocus);
    // Just inside the row's edges, whose padding keeps it off the texts; its corners follow the card's, which the
    // first and the last row meet.
    new NativeFocusRing(this, [](const QWidget& control) {
        // For example, a 300 by 40 row gives the outline (2, 2, 296, 36) with a radius 2 below the
        // card's, so the ring's curve runs parallel to the card's corner.
        return NativeFocusRing::Outline{
            QRectF(control.rect()).adjusted(kRingInset, kRingInset, -kRingInset, -kRingInset),
            Radius::card - kRingInset};
    });
    setToolTip(m_hint);
    setAccessibleDescription(m_hint);
    setAccessibleName(m_session.title);
    // The lambda reads m_session when the click happens, so it opens the pid last given through
    // set. Without `open`, a click does nothing.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_open)
            m_open(m_session.pid);
    });
}

void SessionRow::set(const ActivityPage::Session& session, const QString& hint, const QString& detached) {
    // Unchanged data leaves the tooltip, the accessible texts and the geometry untouched.
    if (session == m_session && hint == m_hint && detached == m_detached)
        return;
    const QSize before = sizeHint();
    m_session = session;
    m_detached = detached;
    // The tooltip and the description are set again only when the hint text itself differs.
    if (hint != m_hint) {
        m_hint = hint;
        setToolTip(m_hint);
        setAccessibleDescription(m_hint);
    }
    setAccessibleName(m_session.title);
    if (sizeHint() != before)
        updateGeometry();
    update();
}

// A nested session's text starts 32 in instead of 16.
double SessionRow::textLeft() const { return m_session.nested ? kNestedLeading : kLeading; }

int SessionRow::rowHeight() const {
    double height = Space::s8 + titleLineHeight(m_session) + Space::s8;
    // For example, two process groups give 8 + title line + 8 + 2 × (3 + process line height). The
    // 8 below the title line therefore ends up under the last process line, since paintEvent
    // stacks the lines from the top.
    height += double(m_session.means.size()) * (kTitleSpacing + meansLineHeight());
    return int(std::ceil(height));
}

double SessionRow::textWidth() const {
    double widest = std::max(ActivityPaint::width(m_session.title, sessionTitleFont()),
                             m_session.line.isEmpty() ? 0 : ActivityPaint::width(m_session.line, noteFont()));
    for (const ActivityPage::Means& means : m_session.means)
        widest = std::max(widest, kArrowSize + kMeansSpacing + ActivityPaint::width(means.title, noteFont()) +
                                      tagsWidth(tagsOf(means, m_detached)));
    return widest;
}

QSize SessionRow::sizeHint() const {
    return {int(std::ceil(textLeft() + textWidth() + Space::s8 + ActivityView::memoryColumn + ActivityView::cpuColumn +
                          Space::s16)),
            rowHeight()};
}

// Narrower than its texts: they are cut before the window grows.
QSize SessionRow::minimumSizeHint() const {
    // At this width, textRoom in paintEvent comes to zero, so the texts get no room while both
    // figure columns keep their full width.
    return {int(textLeft() + Space::s16 + Space::s8 + ActivityView::memoryColumn + ActivityView::cpuColumn),
            rowHeight()};
}

void SessionRow::enterEvent(QEnterEvent* event) {
    setHover(true);
    QAbstractButton::enterEvent(event);
}

void SessionRow::leaveEvent(QEvent* event) {
    setHover(false);
    QAbstractButton::leaveEvent(event);
}

void SessionRow::setHover(bool hover) {
    // A repeated enter or leave changes nothing and draws nothing.
    if (hover == m_hover)
        return;
    m_hover = hover;
    update();
}

void SessionRow::paintEvent(QPaintEvent*) {
    const OmbPalette palette = ActivityPaint::palette(this);
    QPainter painter(this);
    // The hover background reaches the row's edges, also for a nested row; at the card's rounded corners it
    // follows the card.
    if (m_hover) {
        painter.save();
        if (const QWidget* card = parentWidget()) {
            QPainterPath shape;
            // The rounded rectangle has the card's size and is placed at minus the row's position,
            // so in row coordinates it lies exactly over the card. The fill is clipped only where
            // the row meets the card's corners. Without a parent, the fill stays a plain
            // rectangle.
            shape.addRoundedRect(QRectF(QPointF(-pos()), QSizeF(card->size())), Radius::card, Radius::card);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setClipPath(shape);
        }
        painter.fillRect(rect(), palette.raised.color());
        // Restoring drops the clip and antialiasing before the texts are drawn.
        painter.restore();
    }

    const double left = textLeft();
    const double right = width() - Space::s16;
    const double cpuLeft = right - ActivityView::cpuColumn;
    const double memoryLeft = cpuLeft - ActivityView::memoryColumn;
    // The texts end 8 short of the memory column.
    const double textRoom = memoryLeft - Space::s8 - left;

    const QFont title = sessionTitleFont();
    const QFont note = noteFont();
    const QFont figures = figuresFont();
    double top = Space::s8;

    // The title line: the figures stand on the title's baseline.
    const double baseline = top + ActivityPaint::ascent(title);
    ActivityPaint::line(painter, m_session.title, title, palette.text.color(), left, baseline, textRoom);
    if (!m_session.line.isEmpty())
        ActivityPaint::line(painter, m_session.line, note, palette.text2.color(), left,
                            top + ActivityPaint::height(title) + kLineSpacing + ActivityPaint::ascent(note), textRoom);
    ActivityPaint::line(painter, m_session.bytes, figures, palette.text.color(), memoryLeft, baseline,
                        ActivityView::memoryColumn, true, true);
    ActivityPaint::line(painter, m_session.cpu, figures, palette.text.color(), cpuLeft, baseline,
                        ActivityView::cpuColumn, true, true);
    // top now stands at the bottom of the title line; the padding of 8 above it is already
    // counted.
    top += titleLineHeight(m_session);

    // One line per group of child processes, centred on its middle; the bytes stand in the memory column and the
    // processor column stays empty.
    const double lineHeight = meansLineHeight();
    for (const ActivityPage::Means& means : m_session.means) {
        top += kTitleSpacing;
        const double middle = top + lineHeight / 2;
        // The note text is centred on the line's middle. For example, with middle 20, a note font
        // 12 high and ascent 9, the baseline is 20 - 6 + 9 = 23.
        const double meansBaseline = middle - ActivityPaint::height(note) / 2 + ActivityPaint::ascent(note);
        SymbolIcons::paint(painter, QRectF(left, middle - kArrowSize / 2, kArrowSize, kArrowSize),
                           QStringLiteral("arrow.turn.down.right"), palette.text3.color(),
                           SymbolIcons::Weight::semibold);
        double x = left + kArrowSize + kMeansSpacing;
        const double end = memoryLeft - Space::s8;

        const QList<QString> tags = tagsOf(means, m_detached);
        // The name gives way to the tags when the line is short of room.
        const double nameRoom = std::max(0.0, end - x - tagsWidth(tags));
        // The pen moves by the width the name actually takes, so the tags follow a cut name
        // without a gap.
        const double nameWidth = std::min(ActivityPaint::width(means.title, note), nameRoom);
        ActivityPaint::line(painter, means.title, note, palette.text2.color(), x, meansBaseline, nameRoom);
        x += nameWidth;
        painter.save();
        // The clip runs from the row's left to end, never negative, and covers this line's height.
        // A tag that would cross end is cut there, not skipped as in the leftover row.
        painter.setClipRect(QRectF(0, top, std::max(0.0, end), lineHeight));
        for (const QString& tag : tags) {
            x += kMeansSpacing;
            const QSizeF size = Tag::size(tag);
            Tag::paint(painter, QPointF(x, middle - size.height() / 2), tag, palette);
            x += size.width();
        }
        painter.restore();
        ActivityPaint::line(painter, means.bytes, note, palette.text3.color(), memoryLeft, meansBaseline,
                            ActivityView::memoryColumn, true, true);
        // The next group starts below this line, after its own kTitleSpacing.
        top += lineHeight;
    }
}

} // namespace ombrix
