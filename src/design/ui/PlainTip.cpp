/*
 * Sets the tooltip as escaped text in a no-wrap paragraph, or clears it for empty text, and sets
 * the accessible description to the plain text, each only when it changed.
 */
#include "design/ui/PlainTip.h"

#include <QWidget>

namespace ombrix {

void setPlainTip(QWidget* widget, const QString& text) {
    const QString tip =
        text.isEmpty() ? QString() : QStringLiteral("<p style='white-space:pre'>%1</p>").arg(text.toHtmlEscaped());
    if (widget->toolTip() != tip)
        widget->setToolTip(tip);
    if (widget->accessibleDescription() != text)
        widget->setAccessibleDescription(text);
}

} // namespace ombrix
