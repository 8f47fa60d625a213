/*
 * Lays out a section header as one row: a bold title, a fixed gap, a stretch, then a detail label,
 * both on one baseline despite their sizes. The labels get no colour at construction. Each paint
 * reads the surface's primary colour and sets it on the title, and the same colour at a lower
 * alpha on the detail, so the header follows the surface it sits on.
 */
#include "design/ui/NativeSection.h"

#include "design/Brand.h"
#include "design/OmbTokens.h"
#include "design/ui/NativeSurface.h"

#include <QHBoxLayout>
#include <QLabel>

namespace ombrix {

namespace {

constexpr qreal kTitleSize = OmbTokens::TextSize::read;
constexpr qreal kDetailSize = OmbTokens::TextSize::control;
constexpr qreal kTitleTracking = -0.2;
constexpr int kLeastGap = int(OmbTokens::Space::s8);
// Share of the primary's alpha the detail keeps: an opaque primary gives the detail alpha 0.55.
constexpr qreal kSecondary = 0.55;

// Sets the label's text colour only when it differs, so painting does not change the palette again
// each time.
void colour(QLabel* label, const QColor& color) {
    if (label->palette().color(QPalette::WindowText) == color)
        return;
    QPalette changed = label->palette();
    changed.setColor(QPalette::WindowText, color);
    label->setPalette(changed);
}

} // namespace

NativeSection::NativeSection(const QString& title, const QString& detail, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_title = new QLabel(title, this);
    m_title->setTextFormat(Qt::PlainText);
    QFont titleFont = Brand::body(kTitleSize, QFont::DemiBold);
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, kTitleTracking);
    m_title->setFont(titleFont);
    m_detail = new QLabel(detail, this);
    m_detail->setTextFormat(Qt::PlainText);
    m_detail->setFont(Brand::body(kDetailSize));
    // An empty detail is hidden and takes no room in the row.
    m_detail->setVisible(!detail.isEmpty());
    row->addWidget(m_title, 0, Qt::AlignBaseline);
    // Holds at least kLeastGap between title and detail when the stretch has nothing left to give.
    row->addSpacing(kLeastGap);
    row->addStretch(1);
    row->addWidget(m_detail, 0, Qt::AlignBaseline);
}

void NativeSection::paintEvent(QPaintEvent* event) {
    const QColor primary = NativeSurface::primary(this);
    QColor secondary = primary;
    secondary.setAlphaF(float(primary.alphaF() * kSecondary));
    colour(m_title, primary);
    colour(m_detail, secondary);
    QWidget::paintEvent(event);
}

} // namespace ombrix
