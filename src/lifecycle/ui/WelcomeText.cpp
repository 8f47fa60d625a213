/*
 * Lays out text for welcome pages, measuring and painting through the same `layOut` helper so that
 * the height given to the layout matches what is drawn. In wrapped mode the height follows the
 * width through QTextLayout. In single-line mode the widget reports one font line and elides the
 * text at paint time. WelcomeReturn binds Return and keypad Enter in the owner's window to one
 * action, enabled or disabled together. WelcomeHeading::add builds a page's title and body text
 * and appends them to a column.
 */
#include "lifecycle/ui/WelcomeText.h"

#include "design/Brand.h"
#include "design/OmbTokens.h"
#include "design/ui/KitEnvironment.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QShortcut>
#include <QTextLayout>
#include <QVBoxLayout>

#include <cmath>

namespace ombrix {

namespace {

// Lays `text` out in lines of `width`, `spacing` apart; answers the height the lines take.
qreal layOut(QTextLayout& layout, qreal width, qreal spacing) {
    // Lines are created until the text is used up. Each adds its height plus `spacing`, and the
    // last spacing is taken back: two lines of 20 with spacing 4 give 48 − 4 = 44. Empty text
    // gives 0.
    layout.beginLayout();
    qreal y = 0;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height() + spacing;
    }
    layout.endLayout();
    return layout.lineCount() > 0 ? y - spacing : 0;
}

QTextOption wrapping(Qt::Alignment alignment) {
    QTextOption option(alignment);
    // Breaks at word boundaries, or inside a word wider than the line, so no line exceeds the
    // width.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return option;
}

} // namespace

WelcomeText::WelcomeText(const QString& text, const QFont& font, Role role, Qt::Alignment alignment, QWidget* parent)
    : QWidget(parent), m_text(text), m_font(font), m_role(role), m_alignment(alignment) {
    // Its height follows its width; a fixed vertical policy would cap it at the height of one unwrapped line.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAttribute(Qt::WA_TranslucentBackground);
}

void WelcomeText::setText(const QString& text) {
    // Unchanged text skips relayout; otherwise the height may change, hence `updateGeometry`.
    if (text == m_text)
        return;
    m_text = text;
    updateGeometry();
    update();
}

void WelcomeText::setRole(Role role) {
    // Only the colour changes, so a repaint suffices.
    m_role = role;
    update();
}

void WelcomeText::setLineSpacing(qreal spacing) {
    m_lineSpacing = spacing;
    updateGeometry();
}

void WelcomeText::setSingleLine(bool single) {
    m_single = single;
    // Ignored width lets the layout give less than the full text, which paint then elides. Fixed
    // height pins it to one line.
    QSizePolicy policy(single ? QSizePolicy::Ignored : QSizePolicy::Preferred,
                       single ? QSizePolicy::Fixed : QSizePolicy::Preferred);
    policy.setHeightForWidth(!single);
    setSizePolicy(policy);
    updateGeometry();
}

void WelcomeText::setOpacity(double opacity) {
    m_opacity = opacity;
    update();
}

qreal WelcomeText::layoutHeight(qreal width) const {
    QTextLayout layout(m_text, m_font);
    layout.setTextOption(wrapping(m_alignment));
    // Width is clamped to at least 1 before laying out.
    return layOut(layout, std::max<qreal>(1, width), m_lineSpacing);
}

int WelcomeText::heightForWidth(int width) const {
    if (m_single)
        return int(std::ceil(QFontMetricsF(m_font).height()));
    return int(std::ceil(layoutHeight(width)));
}

QSize WelcomeText::sizeHint() const {
    const QFontMetricsF metrics(m_font);
    // The preferred width is the whole text on one line, and the height is what that width needs.
    const int width = int(std::ceil(metrics.horizontalAdvance(m_text)));
    return QSize(width, m_single ? int(std::ceil(metrics.height())) : heightForWidth(width));
}

// Width may shrink to nothing, but the height never drops below one line.
QSize WelcomeText::minimumSizeHint() const { return QSize(0, int(std::ceil(QFontMetricsF(m_font).height()))); }

void WelcomeText::paintEvent(QPaintEvent*) {
    // A fully faded or empty block paints nothing.
    if (m_opacity <= 0 || m_text.isEmpty())
        return;
    QPainter painter(this);
    painter.setOpacity(m_opacity);
    painter.setFont(m_font);
    // `m_role` selects a member of the palette for the scheme around the widget at each paint, so
    // a scheme change shows on the next repaint.
    painter.setPen((OmbPalette::of(KitEnvironment::scheme(this)).*m_role).color());
    if (m_single) {
        const QString shown = QFontMetricsF(m_font).elidedText(m_text, Qt::ElideRight, width());
        painter.drawText(QRectF(rect()), int(m_alignment | Qt::AlignVCenter) | Qt::TextSingleLine, shown);
        return;
    }
    QTextLayout layout(m_text, m_font);
    layout.setTextOption(wrapping(m_alignment));
    // Laid out again at the current width with the same spacing as `heightForWidth`, so the lines
    // fill exactly the height granted.
    layOut(layout, width(), m_lineSpacing);
    layout.draw(&painter, QPointF(0, 0));
}

// Both shortcuts are children of `owner`. Window context makes them fire wherever the focus is in
// its window, and `owner` as the connection context ends the link when it is destroyed.
WelcomeReturn::WelcomeReturn(QWidget* owner, std::function<void()> action)
    : m_return(new QShortcut(QKeySequence(Qt::Key_Return), owner)),
      m_enter(new QShortcut(QKeySequence(Qt::Key_Enter), owner)) {
    for (QShortcut* shortcut : {m_return, m_enter}) {
        shortcut->setContext(Qt::WindowShortcut);
        QObject::connect(shortcut, &QShortcut::activated, owner, action);
    }
}

void WelcomeReturn::setEnabled(bool enabled) {
    m_return->setEnabled(enabled);
    m_enter->setEnabled(enabled);
}

// Reads Return's state only; `setEnabled` keeps both shortcuts in step.
bool WelcomeReturn::enabled() const { return m_return->isEnabled(); }

WelcomeHeading WelcomeHeading::add(QVBoxLayout* column, const QString& title, const QString& text, QWidget* parent) {
    // The title and text stack with s12 between them in a nested layout, appended at the column's
    // end. Both widgets are parented to `parent`.
    auto* header = new QVBoxLayout;
    header->setSpacing(int(OmbTokens::Space::s12));
    const Brand::Title titled = Brand::title(title);
    WelcomeHeading heading;
    heading.title = new WelcomeText(titled.text, titled.font, &OmbPalette::text, Qt::AlignLeft, parent);
    heading.text =
        new WelcomeText(text, Brand::body(OmbTokens::TextSize::step), &OmbPalette::text2, Qt::AlignLeft, parent);
    header->addWidget(heading.title);
    header->addWidget(heading.text);
    column->addLayout(header);
    return heading;
}

} // namespace ombrix
