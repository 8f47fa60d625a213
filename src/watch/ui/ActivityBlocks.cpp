/*
 * Builds the painted pieces of the activity view, from texts, rules, rounded cards, the head with
 * its memory gauge, column captions and card headers up to the project and leftovers cards that
 * stack them. Each widget paints itself through ActivityPaint with the current palette and reports
 * its size from font metrics and spacing tokens. The head and card header skip equal content and
 * announce new geometry only when their size hint changed. The two cards keep rule-and-row pairs
 * in step with their data by updating rows in place, deleting surplus pairs from the end and
 * appending missing ones.
 */
#include "watch/ui/ActivityBlocks.h"

#include "design/Brand.h"
#include "design/OmbTokens.h"
#include "watch/ui/ActivityView.h"
#include "watch/ui/LeftoverRow.h"
#include "watch/ui/ShareGauge.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace ombrix {

namespace {

using namespace OmbTokens;

int up(double value) { return int(std::ceil(value)); }

// The card's shape; `inset` moves its border inwards (the stroke lies inside the border).
QPainterPath cardShape(const QRectF& box, double inset = 0) {
    QPainterPath path;
    const QRectF inner = box.adjusted(inset, inset, -inset, -inset);
    // The radius shrinks by the inset so the inner outline stays concentric with the outer one.
    path.addRoundedRect(inner, Radius::card - inset, Radius::card - inset);
    return path;
}

// The stroke over a card's content.
class CardStroke : public QWidget {
public:
    explicit CardStroke(QWidget* parent) : QWidget(parent) {
        // Clicks pass through to the content beneath, and the stroke is hidden from assistive
        // technology.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        ActivityPaint::hideFromAssistiveTechnology(this);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A 1-pixel pen centred on a path inset by half a pixel keeps the whole stroke inside the
        // widget's rectangle.
        painter.setPen(QPen(ActivityPaint::palette(this).line.color(), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(cardShape(rect(), 0.5));
    }
};

// The card header's title and note fonts and the figures' fonts; sizeHint and paintEvent call the
// same functions, so what is measured is what is painted.
QFont headingFont() { return ActivityPaint::body(TextSize::step, QFont::DemiBold); }
QFont headingNoteFont() { return ActivityPaint::body(TextSize::note); }
QFont strongFiguresFont() { return ActivityPaint::body(TextSize::control, QFont::Medium); }
QFont memoryFont() { return ActivityPaint::body(TextSize::control); }

} // namespace

// ---- ActivityText ----

ActivityText::ActivityText(QFont font, ActivityPaint::Role role, bool wrap, QMarginsF margins, QWidget* parent)
    : QWidget(parent), m_font(std::move(font)), m_role(role), m_wrap(wrap), m_margins(margins) {
    // A fixed height would hold a wrapping text to its one-line hint.
    QSizePolicy policy(QSizePolicy::Preferred, wrap ? QSizePolicy::Preferred : QSizePolicy::Fixed);
    // The layout asks heightForWidth only of a wrapping text.
    policy.setHeightForWidth(wrap);
    setSizePolicy(policy);
}

void ActivityText::setText(const QString& text) {
    // Equal text returns before the accessible name, the geometry and the repaint are touched.
    if (text == m_text)
        return;
    m_text = text;
    // The accessible name follows the painted text.
    setAccessibleName(text);
    // The width hint depends on the text, so the layout must ask again.
    updateGeometry();
    update();
}

void ActivityText::setShown(const std::optional<QString>& text) {
    // No value keeps the previous text but hides the widget; an empty value is stored and hidden
    // too.
    if (text)
        setText(*text);
    // An empty text would only leave a blank gap.
    setVisible(text && !text->isEmpty());
}

void ActivityText::setFigures(bool figures) {
    m_figures = figures;
    update();
}

QSize ActivityText::sizeHint() const {
    // Width is the text's width plus the horizontal margins; height is one line of the font plus
    // the vertical margins even when wrapping, since heightForWidth supplies the wrapped height.
    return {up(ActivityPaint::width(m_text, m_font, m_figures) + m_margins.left() + m_margins.right()),
            up(ActivityPaint::height(m_font) + m_margins.top() + m_margins.bottom())};
}

QSize ActivityText::minimumSizeHint() const {
    // The minimum width is the margins alone, so the text can be squeezed to nothing and cut; the
    // height stays one line.
    return {up(m_margins.left() + m_margins.right()),
            up(ActivityPaint::height(m_font) + m_margins.top() + m_margins.bottom())};
}

int ActivityText::heightForWidth(int width) const {
    // A single line's height does not depend on the width.
    if (!m_wrap)
        return sizeHint().height();
    // At least 1 of room, so a very narrow widget still measures a wrapped text instead of passing
    // a zero or negative width.
    const double room = std::max(1.0, width - m_margins.left() - m_margins.right());
    // A 1e6 height leaves the measuring box open downwards, so every wrapped line is counted.
    const QRectF bounds =
        QFontMetricsF(m_font).boundingRect(QRectF(0, 0, room, 1e6), Qt::TextWordWrap | Qt::AlignLeft, m_text);
    // At least one line's height, so an empty text keeps its line.
    return up(std::max(bounds.height(), ActivityPaint::height(m_font)) + m_margins.top() + m_margins.bottom());
}

void ActivityText::paintEvent(QPaintEvent*) {
    // m_role points to a member of the palette, read from this widget's palette at paint time.
    const QColor color = (ActivityPaint::palette(this).*m_role).color();
    QPainter painter(this);
    const QRectF box = QRectF(rect()).marginsRemoved(m_margins);
    if (!m_wrap) {
        // The baseline lies one ascent below the box's top; the line gets the box's width as its
        // room.
        ActivityPaint::line(painter, m_text, m_font, color, box.left(), box.top() + ActivityPaint::ascent(m_font),
                            box.width(), false, m_figures);
        return;
    }
    painter.setPen(color);
    painter.setFont(m_font);
    // The same flags as in heightForWidth, so the painted lines match the measured height.
    painter.drawText(box, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, m_text);
}

// ---- ActivityRule ----

ActivityRule::ActivityRule(double inset, QWidget* parent) : QWidget(parent), m_inset(inset) {
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    ActivityPaint::hideFromAssistiveTechnology(this);
}

void ActivityRule::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The inset applies on the left only; the rule runs to the widget's right edge.
    painter.fillRect(QRectF(m_inset, 0, width() - m_inset, 1), ActivityPaint::palette(this).line.color());
}

// ---- ActivityCard ----

ActivityCard::ActivityCard(QWidget* parent) : QWidget(parent) {
    // No margins and no spacing, so stacked pieces touch and the rules alone separate them.
    m_stack = new QVBoxLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_stack->setSpacing(0);
    // The stroke is a child outside the layout; resizeEvent sizes it to the whole card.
    m_stroke = new CardStroke(this);
}

void ActivityCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Only the fill is painted here; the stroke child paints the border above the content.
    painter.fillPath(cardShape(rect()), ActivityPaint::palette(this).card.color());
}

void ActivityCard::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Sized to the whole card and raised again on every resize.
    m_stroke->setGeometry(rect());
    m_stroke->raise();
}

// The m_stroke test skips child events that arrive before the stroke exists.
bool ActivityCard::event(QEvent* event) {
    // Children added later would cover the stroke.
    if (event->type() == QEvent::ChildAdded && m_stroke)
        m_stroke->raise();
    return QWidget::event(event);
}

// ---- ActivityHead ----

ActivityHead::ActivityHead(double top, QWidget* parent) : QWidget(parent), m_top(top) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The gauge stays hidden until set calls for it.
    m_gauge = new ShareGauge({}, this);
    m_gauge->hide();
}

void ActivityHead::set(const Shown& shown) {
    if (shown == m_shown)
        return;
    // The hint is taken before the change, so geometry is announced only when the size really
    // changed.
    const QSize before = sizeHint();
    m_shown = shown;
    m_gauge->setVisible(gaugeLine());
    // The gauge's value is written only when a share exists; otherwise it keeps its last value.
    if (m_shown.share)
        m_gauge->setGauge(*m_shown.share);
    if (sizeHint() != before)
        updateGeometry();
    // The accessible name is the memory text, or empty when there is none.
    setAccessibleName(m_shown.memory.value_or(QString()));
    // The gauge's place depends on the first line's height, which depends on the title's font.
    placeGauge();
    update();
}

double ActivityHead::firstLineHeight() const {
    const QFont title = Brand::title(m_shown.title).font;
    const QFont count = ActivityPaint::body(TextSize::detail);
    const QFontMetricsF titleMetrics(title);
    const QFontMetricsF countMetrics(count);
    // The larger ascent plus the larger descent of title and count fonts, because both sit on one
    // baseline.
    return std::max(titleMetrics.ascent(), countMetrics.ascent()) +
           std::max(titleMetrics.descent(), countMetrics.descent());
}

double ActivityHead::secondLineHeight() const {
    // The second line is as tall as the taller of the gauge and a line of memory text.
    return std::max(ShareGauge::height, ActivityPaint::height(memoryFont()));
}

QSize ActivityHead::sizeHint() const {
    const Brand::Title title = Brand::title(m_shown.title);
    double first = ActivityPaint::width(title.text, title.font);
    // The count adds an s12 gap and its own width to the first line.
    if (m_shown.count)
        first += Space::s12 + ActivityPaint::width(*m_shown.count, ActivityPaint::body(TextSize::detail));
    double second = 0;
    // The second line is the gauge, an s12 gap and the memory text measured with figures, as
    // paintEvent draws it.
    if (gaugeLine())
        second = kGaugeWidth + Space::s12 + ActivityPaint::width(*m_shown.memory, memoryFont(), true);
    // The wider line plus s24 on each side; the height is the minimum height.
    return {up(2 * Space::s24 + std::max(first, second)), minimumSizeHint().height()};
}

// Narrower than its texts: they are cut before the window grows.
QSize ActivityHead::minimumSizeHint() const {
    // Height is the top offset, the first line and s16 below; the gauge line adds an s12 gap and
    // the second line.
    double height = m_top + firstLineHeight() + Space::s16;
    if (gaugeLine())
        height += Space::s12 + secondLineHeight();
    // The minimum width fits only the gauge between the side margins.
    return {up(2 * Space::s24 + kGaugeWidth), up(height)};
}

void ActivityHead::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeGauge();
}

void ActivityHead::placeGauge() {
    // The same top and middle as paintEvent uses for the memory text, so the gauge and the text
    // are centred on one line.
    const double top = m_top + firstLineHeight() + Space::s12;
    const double middle = top + secondLineHeight() / 2;
    m_gauge->setGeometry(
        QRectF(Space::s24, middle - ShareGauge::height / 2, kGaugeWidth, ShareGauge::height).toAlignedRect());
}

void ActivityHead::paintEvent(QPaintEvent*) {
    const OmbPalette palette = ActivityPaint::palette(this);
    QPainter painter(this);
    const Brand::Title title = Brand::title(m_shown.title);
    const QFont count = ActivityPaint::body(TextSize::detail);
    // One baseline for title and count, set by the larger ascent.
    const double baseline = m_top + std::max(ActivityPaint::ascent(title.font), ActivityPaint::ascent(count));
    const double left = Space::s24;
    const double right = width() - Space::s24;
    double titleRoom = right - left;
    if (m_shown.count) {
        // The count is drawn first, right-aligned and capped to the full width; the title gets
        // what is left after an s12 gap.
        const double countWidth = std::min(ActivityPaint::width(*m_shown.count, count), right - left);
        ActivityPaint::line(painter, *m_shown.count, count, palette.text2.color(), right - countWidth, baseline,
                            countWidth);
        titleRoom = right - countWidth - Space::s12 - left;
    }
    ActivityPaint::line(painter, title.text, title.font, palette.text.color(), left, baseline, titleRoom);
    if (gaugeLine()) {
        const QFont memory = memoryFont();
        const double top = m_top + firstLineHeight() + Space::s12;
        const double middle = top + secondLineHeight() / 2;
        const double x = left + kGaugeWidth + Space::s12;
        // The memory text is centred vertically on the second line: its baseline is the middle,
        // minus half a line, plus the ascent. It is drawn with figures on, as sizeHint measures
        // it.
        ActivityPaint::line(painter, *m_shown.memory, memory, palette.text.color(), x,
                            middle - ActivityPaint::height(memory) / 2 + ActivityPaint::ascent(memory), right - x,
                            false, true);
    }
}

// ---- ActivityColumns ----

ActivityColumns::ActivityColumns(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    ActivityPaint::hideFromAssistiveTechnology(this);
}

void ActivityColumns::setMemoryLabel(const QString& label) {
    if (label == m_memory)
        return;
    m_memory = label;
    update();
}

QSize ActivityColumns::sizeHint() const {
    // Width is the s16 side margins plus both columns; height is one line of the label pixel font.
    return {up(2 * Space::s16 + ActivityView::memoryColumn + ActivityView::cpuColumn),
            up(ActivityPaint::height(Brand::pixel(PixelSize::label)))};
}

void ActivityColumns::paintEvent(QPaintEvent*) {
    const QColor color = ActivityPaint::palette(this).text3.color();
    QPainter painter(this);
    const double right = width() - Space::s16;
    const Brand::Title memory = Brand::title(m_memory, PixelSize::label);
    const Brand::Title cpu = Brand::title(QStringLiteral("CPU"), PixelSize::label);
    const double baseline = ActivityPaint::ascent(memory.font);
    // Columns run from the right: the CPU column ends at the right margin and the memory column
    // sits just left of it, the same positions ActivityCardHeader gives its figures, so the
    // captions stand over them.
    ActivityPaint::line(painter, memory.text, memory.font, color,
                        right - ActivityView::cpuColumn - ActivityView::memoryColumn, baseline,
                        ActivityView::memoryColumn, true);
    ActivityPaint::line(painter, cpu.text, cpu.font, color, right - ActivityView::cpuColumn, baseline,
                        ActivityView::cpuColumn, true);
}

// ---- ActivityCardHeader ----

ActivityCardHeader::ActivityCardHeader(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ActivityCardHeader::set(const Shown& shown) {
    if (shown == m_shown)
        return;
    // The hint is taken before the change, so geometry is announced only when the size changed.
    const QSize before = sizeHint();
    m_shown = shown;
    // The accessible name is the title alone.
    setAccessibleName(m_shown.title);
    if (sizeHint() != before)
        updateGeometry();
    update();
}

QSize ActivityCardHeader::sizeHint() const {
    double text = ActivityPaint::width(m_shown.title, headingFont());
    if (m_shown.line)
        text = std::max(text, ActivityPaint::width(*m_shown.line, headingNoteFont()));
    // The figure columns are reserved when either figure is present.
    const bool figures = m_shown.bytes || m_shown.cpu;
    if (figures)
        text += Space::s8 + ActivityView::memoryColumn + ActivityView::cpuColumn;
    // The texts plus s16 on each side; the height is the minimum height.
    return {up(2 * Space::s16 + text), minimumSizeHint().height()};
}

// Narrower than its texts: they are cut before the window grows.
QSize ActivityCardHeader::minimumSizeHint() const {
    // s12 above and below the heading line; a note line adds 2 and its own height.
    double height = Space::s12 + ActivityPaint::height(headingFont()) + Space::s12;
    if (m_shown.line)
        height += 2 + ActivityPaint::height(headingNoteFont());
    // The minimum width always keeps both figure columns, while the texts may be squeezed.
    return {up(2 * Space::s16 + Space::s8 + ActivityView::memoryColumn + ActivityView::cpuColumn), up(height)};
}

void ActivityCardHeader::paintEvent(QPaintEvent*) {
    const OmbPalette palette = ActivityPaint::palette(this);
    QPainter painter(this);
    const QFont title = headingFont();
    const QFont note = headingNoteFont();
    const double left = Space::s16;
    const double right = width() - Space::s16;
    const double memoryLeft = right - ActivityView::cpuColumn - ActivityView::memoryColumn;
    const bool figures = m_shown.bytes || m_shown.cpu;
    // With figures, the texts stop s8 before the memory column; without them they span the full
    // width.
    const double room = figures ? memoryLeft - Space::s8 - left : right - left;
    const double baseline = Space::s12 + ActivityPaint::ascent(title);
    ActivityPaint::line(painter, m_shown.title, title, palette.text.color(), left, baseline, room);
    if (m_shown.line)
        ActivityPaint::line(painter, *m_shown.line, note, palette.text2.color(), left,
                            Space::s12 + ActivityPaint::height(title) + 2 + ActivityPaint::ascent(note), room);
    if (!figures)
        return;
    const QFont strong = strongFiguresFont();
    // An absent figure draws an empty string, so the other column keeps its place.
    ActivityPaint::line(painter, m_shown.bytes.value_or(QString()), strong, palette.text.color(), memoryLeft, baseline,
                        ActivityView::memoryColumn, true, true);
    ActivityPaint::line(painter, m_shown.cpu.value_or(QString()), strong, palette.text.color(),
                        right - ActivityView::cpuColumn, baseline, ActivityView::cpuColumn, true, true);
}

// ---- ActivityProjectCard ----

ActivityProjectCard::ActivityProjectCard(QWidget* parent) : ActivityCard(parent) {
    m_header = new ActivityCardHeader(this);
    // The header comes first in the stack; each session then appends a rule and a row.
    stack()->addWidget(m_header);
}

void ActivityProjectCard::set(const ActivityPage::Project& project, const QString& hint, const QString& detached,
                              const SessionRow::Open& open) {
    m_header->set({project.title, project.count, project.bytes, project.cpu});
    // An absent path gives an empty tooltip, which shows nothing.
    const QString tip = project.path.value_or(QString());
    // The tooltip is set only when it changed.
    if (m_header->toolTip() != tip)
        m_header->setToolTip(tip);
    const auto count = size_t(project.sessions.size());
    // Surplus pairs are deleted from the end; deleting a widget also takes it out of its layout.
    while (m_rows.size() > count) {
        delete m_rows.back().first;
        delete m_rows.back().second;
        m_rows.pop_back();
    }
    for (size_t i = 0; i < count; ++i) {
        const ActivityPage::Session& session = project.sessions[qsizetype(i)];
        if (i < m_rows.size()) {
            // Existing rows are updated in place; `open` reaches only newly built rows, so
            // existing ones keep the callback they were built with.
            m_rows[i].second->set(session, hint, detached);
            continue;
        }
        auto* rule = new ActivityRule(Space::s16, this);
        auto* row = new SessionRow(session, hint, detached, open, this);
        stack()->addWidget(rule);
        stack()->addWidget(row);
        // Pair i belongs to session i.
        m_rows.emplace_back(rule, row);
    }
}

QList<SessionRow*> ActivityProjectCard::rows() const {
    QList<SessionRow*> rows;
    // Rows in session order, without their rules.
    for (const auto& [rule, row] : m_rows)
        rows.append(row);
    return rows;
}

// ---- ActivityLeftovers ----

ActivityLeftovers::ActivityLeftovers(QWidget* parent) : QWidget(parent) {
    auto* section = new QVBoxLayout(this);
    section->setContentsMargins(0, 0, 0, 0);
    // s8 separates the card from the goodbye line below it.
    section->setSpacing(int(Space::s8));
    m_card = new ActivityCard(this);
    // Header, kept rule and kept text live inside the card, stacked in that order; the leftover
    // rows are inserted between them later.
    m_header = new ActivityCardHeader(m_card);
    m_keptRule = new ActivityRule(Space::s16, m_card);
    m_kept = new ActivityText(ActivityPaint::body(TextSize::note), &OmbPalette::text3, true,
                              QMarginsF(Space::s16, Space::s8, Space::s16, Space::s8), m_card);
    m_card->stack()->addWidget(m_header);
    m_card->stack()->addWidget(m_keptRule);
    m_card->stack()->addWidget(m_kept);
    // The goodbye line sits outside the card, beneath it.
    m_goodbye = new ActivityText(ActivityPaint::body(TextSize::detail), &OmbPalette::text2, true,
                                 QMarginsF(Space::s4, 0, Space::s4, 0), this);
    section->addWidget(m_card);
    section->addWidget(m_goodbye);
    // All three stay hidden until set gives them something to show.
    m_keptRule->hide();
    m_kept->hide();
    m_goodbye->hide();
}

void ActivityLeftovers::set(const ActivityPage& page) {
    // No figures, so the heading and its line span the card's full width.
    m_header->set({page.leftovers, page.leftoversLine, std::nullopt, std::nullopt});
    const auto count = size_t(page.items.size());
    while (m_rows.size() > count) {
        delete m_rows.back().first;
        delete m_rows.back().second;
        m_rows.pop_back();
    }
    for (size_t i = 0; i < count; ++i) {
        const ActivityPage::Leftover& item = page.items[qsizetype(i)];
        if (i < m_rows.size()) {
            m_rows[i].second->set(item);
            continue;
        }
        auto* rule = new ActivityRule(Space::s16, m_card);
        auto* row = new LeftoverRow(item, m_card);
        // After the header and the rows before it; the kept line stays last.
        const int at = 1 + 2 * int(i);
        // Earlier rows already exist when a pair is added, so row 0 lands at 1 and 2, row 1 at 3
        // and 4, just after the header at 0, and the kept rule and text are pushed below them.
        m_card->stack()->insertWidget(at, rule);
        m_card->stack()->insertWidget(at + 1, row);
        m_rows.emplace_back(rule, row);
    }
    // The rule follows whether `kept` has a value, while setShown also hides an empty text.
    m_keptRule->setVisible(page.kept.has_value());
    m_kept->setShown(page.kept);
    // No goodbye, or an empty one, hides the line.
    m_goodbye->setShown(page.goodbye);
}

QList<LeftoverRow*> ActivityLeftovers::rows() const {
    QList<LeftoverRow*> rows;
    // Rows in item order, without their rules.
    for (const auto& [rule, row] : m_rows)
        rows.append(row);
    return rows;
}

} // namespace ombrix
