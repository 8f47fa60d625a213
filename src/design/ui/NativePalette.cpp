/*
 * Builds one QPalette per ColorScheme from the kit's OmbPalette tokens, then puts it on the
 * application and its tooltips, or on one window. Each role set without a group takes that colour
 * in every group, so active and inactive look alike; only the disabled texts differ. apply also
 * records the scheme on the window through KitEnvironment, so the kit's own painting and Qt's read
 * the same scheme.
 */
#include "design/ui/NativePalette.h"

#include "design/OmbPalette.h"
#include "design/ui/KitEnvironment.h"

#include <QApplication>
#include <QToolTip>
#include <QWidget>

namespace ombrix {

QPalette NativePalette::of(ColorScheme scheme) {
    const OmbPalette tokens = OmbPalette::of(scheme);
    const QColor text = tokens.text.color();
    // Qt derives the bevels, grooves and outlines it draws (light, midlight, mid, dark, shadow) from these two.
    QPalette palette(tokens.raised.color(), tokens.paper.color());
    palette.setColor(QPalette::Window, tokens.paper.color());
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, tokens.card.color());
    palette.setColor(QPalette::AlternateBase, tokens.raised.color());
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, tokens.raised.color());
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::ToolTipBase, tokens.card.color());
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::PlaceholderText, tokens.text3.color());
    palette.setColor(QPalette::Highlight, tokens.accent.color());
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, tokens.accent.color());
    palette.setColor(QPalette::LinkVisited, tokens.accent.color());
    palette.setColor(QPalette::BrightText, Qt::white);
    // Only these three text roles get a disabled colour; every other role keeps the colour set
    // above for all groups.
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, tokens.text3.color());
    return palette;
}

void NativePalette::applyToApplication(ColorScheme scheme) {
    const QPalette palette = of(scheme);
    // Comparing first makes a second call with the same scheme set nothing.
    if (QApplication::palette() != palette)
        QApplication::setPalette(palette);
    // Tooltips keep a palette of their own.
    if (QToolTip::palette() != palette)
        QToolTip::setPalette(palette);
}

// The window pointer must be non-null; it is used without a check.
void NativePalette::apply(QWidget* window, ColorScheme scheme) {
    window->setPalette(of(scheme));
    KitEnvironment::setScheme(window, scheme);
}

} // namespace ombrix
