/*
 * Stores the colour scheme and the reduce-motion flag as dynamic properties on widgets and reads
 * them back by walking up the parent chain, so a setting on a window reaches every descendant that
 * has none of its own. The setters redraw the widget and all its descendants, since painters read
 * these values on each paint.
 */
#include "design/ui/KitEnvironment.h"

#include "platform/DesktopAppearance.h"

#include <QLabel>
#include <QVariant>
#include <QWidget>

namespace ombrix {

namespace {

constexpr char kScheme[] = "ombrixColorScheme";
constexpr char kReduceMotion[] = "ombrixReduceMotion";

QVariant nearest(const QWidget* widget, const char* name) {
    // The first valid value on the way up wins; with none up to the top, the result is invalid.
    for (const QWidget* at = widget; at; at = at->parentWidget()) {
        const QVariant value = at->property(name);
        if (value.isValid())
            return value;
    }
    return {};
}

void redraw(QWidget* widget) {
    widget->update();
    // findChildren searches recursively, so every descendant is redrawn.
    for (QWidget* child : widget->findChildren<QWidget*>())
        child->update();
}

} // namespace

ColorScheme KitEnvironment::scheme(const QWidget* widget) {
    const QVariant set = nearest(widget, kScheme);
    if (set.isValid())
        return set.toInt() == int(ColorScheme::dark) ? ColorScheme::dark : ColorScheme::light;
    return DesktopAppearance::schemeFrom(QVariant(), widget->palette());
}

// An invalid value converts to false, so motion stays on without a setting.
bool KitEnvironment::reduceMotion(const QWidget* widget) { return nearest(widget, kReduceMotion).toBool(); }

void KitEnvironment::setScheme(QWidget* widget, ColorScheme scheme) {
    widget->setProperty(kScheme, int(scheme));
    redraw(widget);
}

void KitEnvironment::setReduceMotion(QWidget* widget, bool reduce) {
    widget->setProperty(kReduceMotion, reduce);
    redraw(widget);
}

void KitEnvironment::setTextColor(QLabel* label, const QColor& color) {
    // An unchanged colour leaves the palette alone, sending no change event.
    if (label->palette().color(QPalette::WindowText) == color)
        return;
    QPalette changed = label->palette();
    changed.setColor(QPalette::WindowText, color);
    label->setPalette(changed);
}

} // namespace ombrix
