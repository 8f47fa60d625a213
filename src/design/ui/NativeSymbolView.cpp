/*
 * Paints one symbol filling its fixed square. The colour is taken at each paint, either from the
 * override set with setColor or else from the scheme's text colour, so a scheme change shows on
 * the next repaint.
 */
#include "design/ui/NativeSymbolView.h"

#include "design/OmbPalette.h"
#include "design/ui/KitEnvironment.h"

#include <QPainter>

namespace ombrix {

NativeSymbolView::NativeSymbolView(const QString& symbol, int side, SymbolIcons::Weight weight, QWidget* parent)
    : QWidget(parent), m_symbol(symbol), m_side(side), m_weight(weight) {
    setFixedSize(side, side);
}

// std::nullopt clears the override and brings back the scheme's text colour.
void NativeSymbolView::setColor(std::optional<QColor> color) {
    m_color = std::move(color);
    update();
}

void NativeSymbolView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = m_color.value_or(OmbPalette::of(KitEnvironment::scheme(this)).text.color());
    SymbolIcons::paint(painter, QRectF(rect()), m_symbol, color, m_weight);
}

} // namespace ombrix
