/*
 * Takes items from the front until none remain, deferring widget deletion but freeing each item at
 * once.
 */
#include "design/ui/LayoutEmptying.h"

#include <QLayout>
#include <QWidget>

namespace ombrix {

void emptyLayout(QLayout& layout) {
    while (QLayoutItem* item = layout.takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
}

} // namespace ombrix
