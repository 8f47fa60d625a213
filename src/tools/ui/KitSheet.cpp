/*
 * Provides the pieces the gallery's sheets are built from: a sheet that stacks sections down a
 * padded column on the paper colour, sections of a pixel-font label over their parts, cards, text
 * labels, trimmed pictures, row and column stacks and a three-column grid. Each piece reads its
 * colours from the widget's kit scheme when it paints. Pictures do not paint themselves: the
 * sheet's paintEvent finds every visible KitPicture beneath it and draws each at its mapped
 * position, clipped to its trimmed size in points. Because the sheet does that drawing, a picture
 * wider than the width the layout gave it shows in full.
 */
#include "tools/ui/KitSheet.h"

#include "design/Brand.h"
#include "design/OmbTokens.h"
#include "design/ui/KitEnvironment.h"

#include <QFontMetricsF>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace ombrix {

namespace {

namespace Space = OmbTokens::Space;

OmbPalette paletteOf(const QWidget* widget) { return OmbPalette::of(KitEnvironment::scheme(widget)); }

// A title in the pixel font, drawn as the kit's other pixel titles are: the title's own text and font.
KitText* pixelLabel(const QString& label, QWidget* parent) {
    // Brand::title can give back a text and font of its own, and the label shows those rather than
    // the raw string.
    const Brand::Title title = Brand::title(label, OmbTokens::PixelSize::label);
    return new KitText(title.text, title.font, &OmbPalette::text3, parent);
}

// Parts stand at the leading edge, as in a leading-aligned stack: those that can grow span the width, the others keep
// their own (a box layout would centre them).
void addLeading(QBoxLayout* column, QWidget* part) {
    // A part can fill the column only if its horizontal policy has the grow flag.
    const bool grows = part->sizePolicy().horizontalPolicy() & QSizePolicy::GrowFlag;
    // A part that can grow and has no maximum width keeps the default alignment and spans the
    // column; any other part, such as a fixed KitText, is pinned left at its own width.
    column->addWidget(part, 0, grows && part->maximumWidth() == QWIDGETSIZE_MAX ? Qt::Alignment() : Qt::AlignLeft);
}

} // namespace

QWidget* KitStack::row(const QList<QWidget*>& parts, qreal spacing, Qt::Alignment alignment) {
    auto* holder = new QWidget;
    auto* line = new QHBoxLayout(holder);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(int(spacing));
    bool spans = false;
    for (QWidget* part : parts) {
        // Every part gets the same alignment within the row.
        line->addWidget(part, 0, alignment);
        // A single expanding part is enough to drop the trailing stretch.
        spans = spans || (part->sizePolicy().horizontalPolicy() & QSizePolicy::ExpandFlag);
    }
    // A part that expands takes the rest of the width itself; otherwise the rest stays empty at the end.
    if (!spans)
        line->addStretch(1);
    // The holder has no parent; whoever adds it to a layout becomes its owner.
    return holder;
}

QWidget* KitStack::column(const QList<QWidget*>& parts, qreal spacing) {
    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(int(spacing));
    for (QWidget* part : parts)
        addLeading(column, part);
    return holder;
}

KitText::KitText(const QString& text, const QFont& font, Role role, QWidget* parent)
    : QWidget(parent), m_text(text), m_font(font), m_role(role) {
    // Fixed both ways, so a layout gives the text exactly its size hint.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void KitText::setFigures(bool figures) {
    m_figures = figures;
    // updateGeometry makes the layout ask for the size hint again; update repaints with the new
    // setting.
    updateGeometry();
    update();
}

void KitText::setFrameWidth(int width, Qt::Alignment alignment) {
    m_frameWidth = width;
    m_alignment = alignment;
    updateGeometry();
    update();
}

qreal KitText::textWidth() const {
    if (m_figures)
        return Brand::figuresWidth(m_text, m_font);
    // Figures are measured by Brand, because they are drawn by Brand::drawFigures rather than
    // drawText.
    return QFontMetricsF(m_font).horizontalAdvance(m_text);
}

QSize KitText::sizeHint() const {
    const QFontMetricsF metrics(m_font);
    // A frame width of zero or more replaces the measured width, so texts with the same frame line
    // up whatever their length.
    const int width = m_frameWidth >= 0 ? m_frameWidth : int(std::ceil(textWidth()));
    return QSize(width, int(std::ceil(metrics.height())));
}

void KitText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // The role selects one colour member of the palette for the current scheme.
    painter.setPen((paletteOf(this).*m_role).color());
    painter.setFont(m_font);
    const QFontMetricsF metrics(m_font);
    const qreal width = textWidth();
    qreal x = 0;
    // Alignment moves the text within its own width: a 100-point frame with a 60-point text starts
    // at x = 40 when right-aligned and at x = 20 when centred, and at 0 otherwise.
    if (m_alignment & Qt::AlignRight)
        x = qreal(this->width()) - width;
    else if (m_alignment & Qt::AlignHCenter)
        x = (qreal(this->width()) - width) / 2;
    // The font's line box is centred vertically, and the baseline is one ascent below its top.
    const qreal baseline = (qreal(height()) - metrics.height()) / 2 + metrics.ascent();
    if (m_figures) {
        Brand::drawFigures(painter, QPointF(x, baseline), m_text, m_font);
        return;
    }
    painter.drawText(QPointF(x, baseline), m_text);
}

KitSheet::KitSheet(QWidget* parent) : QWidget(parent), m_column(new QVBoxLayout(this)) {
    m_column->setContentsMargins(int(Space::s24), int(Space::s24), int(Space::s24), int(Space::s24));
    m_column->setSpacing(int(Space::s24));
    // Top-aligned, so any extra height the window gives stays empty below the last section.
    m_column->setAlignment(Qt::AlignTop);
}

void KitSheet::add(QWidget* section) {
    addLeading(m_column, section);
    // Sections are kept in the order they were added.
    m_sections << section;
}

void KitSheet::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), paletteOf(this).paper.color());
    // Only visible pictures are drawn, each at its top-left corner mapped into the sheet's
    // coordinates.
    for (const KitPicture* picture : findChildren<KitPicture*>())
        if (picture->isVisible())
            picture->paintOn(painter, picture->mapTo(this, QPoint(0, 0)));
}

KitPicture::KitPicture(QImage image, QMarginsF trim, QWidget* parent)
    : QWidget(parent), m_image(std::move(image)), m_trim(trim) {
    // Its width never widens the column: what does not fit spills over.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

QSizeF KitPicture::points() const {
    // The size in points is the image's pixels divided by kScale, less the trim on each side; for
    // a 400-pixel-wide image at a scale of 2 with 10 points trimmed on the left, the width is 190.
    return QSizeF(m_image.width() / kScale - m_trim.left() - m_trim.right(),
                  m_image.height() / kScale - m_trim.top() - m_trim.bottom());
}

QSize KitPicture::sizeHint() const {
    const QSizeF size = points();
    // A trim larger than the image gives zero rather than a negative size.
    return QSize(int(std::ceil(std::max<qreal>(size.width(), 0))), int(std::ceil(std::max<qreal>(size.height(), 0))));
}

// It can shrink to no width at all, while its height stays fixed.
QSize KitPicture::minimumSizeHint() const { return QSize(0, sizeHint().height()); }

void KitPicture::paintOn(QPainter& painter, const QPointF& at) const {
    const QSizeF shown = points();
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The clip is the trimmed area, so the cut-off margins never show.
    painter.setClipRect(QRectF(at, shown));
    // The whole image is drawn moved up and left by the trim, so the area that is kept starts at
    // `at`.
    painter.drawImage(
        QRectF(at.x() - m_trim.left(), at.y() - m_trim.top(), m_image.width() / kScale, m_image.height() / kScale),
        m_image);
    painter.restore();
}

KitSection::KitSection(const QString& label, QList<QWidget*> content, QWidget* parent)
    : QWidget(parent), m_label(label) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(int(Space::s12));
    // The label comes first, 12 points above the parts, and everything is placed at the leading
    // edge.
    addLeading(column, pixelLabel(label, this));
    for (QWidget* part : content)
        addLeading(column, part);
}

KitCard::KitCard(QWidget* content, QWidget* parent) : QWidget(parent) {
    auto* inside = new QVBoxLayout(this);
    // 16 points of padding inside the card on every side.
    inside->setContentsMargins(int(Space::s16), int(Space::s16), int(Space::s16), int(Space::s16));
    addLeading(inside, content);
}

void KitCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const OmbPalette palette = paletteOf(this);
    const qreal rim = OmbTokens::Material::pillRimWidth;
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), OmbTokens::Radius::card, OmbTokens::Radius::card);
    painter.fillPath(shape, palette.card.color());
    // Stroked along the inside of the border: the path is moved in by half the line.
    QPainterPath border;
    const qreal half = rim / 2;
    border.addRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), OmbTokens::Radius::card - half,
                          OmbTokens::Radius::card - half);
    painter.strokePath(border, QPen(palette.line.color(), rim));
}

Grid3::Grid3(const std::array<QString, 3>& head, QList<Row> rows, QWidget* parent)
    : QWidget(parent), m_rows(int(rows.size())) {
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(int(Space::s12));
    grid->setVerticalSpacing(int(Space::s12));
    // The first two columns are held at their widths; the third takes whatever width is left.
    grid->setColumnMinimumWidth(0, kFirst);
    grid->setColumnMinimumWidth(1, kSecond);
    grid->setColumnStretch(2, 1);
    const QFont headFont = Brand::body(OmbTokens::TextSize::note, QFont::DemiBold);
    const std::array<int, 2> widths{kFirst, kSecond};
    for (int column = 0; column < 3; ++column) {
        auto* text = new KitText(head[column], headFont, &OmbPalette::text3, this);
        // The first two headers are framed at their column widths, so they line up with the titles
        // below; the third keeps its own width.
        if (column < 2)
            text->setFrameWidth(widths[column], Qt::AlignLeft);
        grid->addWidget(text, 0, column, Qt::AlignLeft | Qt::AlignVCenter);
        m_header << text;
    }
    const QFont titleFont = Brand::body(OmbTokens::TextSize::detail);
    int at = 1;
    // Body rows start at grid row 1, under the header, and the grid takes over each row's second
    // and third widgets.
    for (const auto& [title, second, third] : rows) {
        auto* text = new KitText(title, titleFont, &OmbPalette::text2, this);
        // Titles are framed at the first column's width, so every row's second widget starts at
        // the same x.
        text->setFrameWidth(kFirst, Qt::AlignLeft);
        grid->addWidget(text, at, 0, Qt::AlignLeft | Qt::AlignVCenter);
        grid->addWidget(second, at, 1, Qt::AlignLeft | Qt::AlignVCenter);
        grid->addWidget(third, at, 2, Qt::AlignLeft | Qt::AlignVCenter);
        ++at;
    }
}

} // namespace ombrix
