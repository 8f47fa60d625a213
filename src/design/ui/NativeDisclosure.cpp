/*
 * Builds a collapsible group. A private header button draws a chevron, turned downward while
 * checked, followed by the elided title. The group stacks the header above the content in a
 * vertical layout, with the content hidden at first. The header's toggled signal feeds
 * setExpanded, which keeps the header's check state, the content's visibility and m_expanded in
 * step, and then emits expandedChanged.
 */
#include "design/ui/NativeDisclosure.h"

#include "design/Brand.h"
#include "design/KitMeasures.h"
#include "design/OmbPalette.h"
#include "design/OmbTokens.h"
#include "design/SymbolIcons.h"
#include "design/ui/KitEnvironment.h"
#include "design/ui/NativeFocusRing.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace ombrix {

namespace {

constexpr qreal kChevron = 10;
constexpr qreal kGap = OmbTokens::Space::s4 + 2;
constexpr qreal kPad = OmbTokens::Space::s4;

// The header: a chevron that points down while the group is open, then the title.
class DisclosureHeader : public QAbstractButton {
public:
    DisclosureHeader(const QString& title, QWidget* parent) : QAbstractButton(parent) {
        setText(title);
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setFont(Brand::body(OmbTokens::TextSize::control));
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        new NativeFocusRing(this, OmbTokens::Radius::key);
    }

    bool secondary = false;

    // Width is chevron, gap and the title's advance; a title 80 wide gives 10 + kGap + 80. Height
    // is the font's line height plus kPad above and below.
    QSize sizeHint() const override {
        const QFontMetricsF metrics(font());
        return QSize(int(std::ceil(kChevron + kGap + metrics.horizontalAdvance(text()))),
                     int(std::ceil(metrics.height() + 2 * kPad)));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const OmbPalette tokens = OmbPalette::of(KitEnvironment::scheme(this));
        // While pressed, the chevron and title are both dimmed, since the opacity is set before
        // either is drawn.
        if (isDown())
            painter.setOpacity(KitMeasures::pressOpacity);
        const QRectF chevron(0, (height() - kChevron) / 2, kChevron, kChevron);
        painter.save();
        // Rotates about the chevron's centre, so the right-pointing symbol points down when
        // checked without moving out of its square.
        painter.translate(chevron.center());
        if (isChecked())
            painter.rotate(90);
        painter.translate(-chevron.center());
        SymbolIcons::paint(painter, chevron, QStringLiteral("chevron.right"), tokens.text2.color(),
                           SymbolIcons::Weight::semibold);
        painter.restore();
        painter.setPen((secondary ? tokens.text2 : tokens.text).color());
        painter.setFont(font());
        const QRectF title(kChevron + kGap, 0, width() - kChevron - kGap, height());
        // The title gets whatever width the chevron and gap leave and ends in an ellipsis when it
        // does not fit.
        painter.drawText(title, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         QFontMetricsF(font()).elidedText(text(), Qt::ElideRight, title.width()));
    }
};

} // namespace

NativeDisclosure::NativeDisclosure(const QString& title, QWidget* content, QWidget* parent)
    : QWidget(parent), m_content(content) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(int(OmbTokens::Space::s4));
    m_header = new DisclosureHeader(title, this);
    layout->addWidget(m_header);
    if (m_content) {
        layout->addWidget(m_content);
        // Hidden to match m_expanded starting false.
        m_content->setVisible(false);
    }
    connect(m_header, &QAbstractButton::toggled, this, &NativeDisclosure::setExpanded);
}

void NativeDisclosure::setTitleLook(const QFont& font, bool secondary) {
    // m_header is only ever made as a DisclosureHeader in the constructor.
    auto* header = static_cast<DisclosureHeader*>(m_header);
    header->secondary = secondary;
    header->setFont(font);
    // A new font changes sizeHint, so the layout must ask again.
    header->updateGeometry();
    header->update();
}

void NativeDisclosure::setTitle(const QString& title) {
    if (m_header->text() == title)
        return;
    m_header->setText(title);
    m_header->updateGeometry();
    m_header->update();
}

void NativeDisclosure::setExpanded(bool expanded) {
    if (expanded == m_expanded)
        return;
    // m_expanded is set before setChecked, so the toggled signal that setChecked may emit
    // re-enters here and stops at the equality check above.
    m_expanded = expanded;
    m_header->setChecked(expanded);
    if (m_content)
        m_content->setVisible(expanded);
    emit expandedChanged(expanded);
}

} // namespace ombrix
