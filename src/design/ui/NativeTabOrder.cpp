#include "design/ui/NativeTabOrder.h"

#include <QLayout>
#include <QSet>
#include <QWidget>

#include <algorithm>

namespace ombrix {

namespace {

bool stopsTab(const QWidget* widget) { return (widget->focusPolicy() & Qt::TabFocus) && !widget->focusProxy(); }

// The widgets of `parent` a layout places, in its order, the layouts it nests included.
void laidOut(QLayout* layout, const QWidget* parent, QList<QWidget*>& out) {
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (QWidget* widget = item->widget()) {
            if (widget->parentWidget() == parent && !widget->isWindow())
                out << widget;
        } else if (QLayout* nested = item->layout()) {
            laidOut(nested, parent, out);
        }
    }
}

// Adds the controls under `parent` in reading order: its child widgets where its layout places them, then the ones
// it places itself (a scroll area's viewport, an overlay) by where they stand; each followed by what it holds.
void collect(const QWidget* parent, QList<QWidget*>& out) {
    const QObjectList& objects = parent->children();
    if (objects.isEmpty())
        return;
    QList<QWidget*> children;
    if (QLayout* layout = parent->layout())
        laidOut(layout, parent, children);
    QList<QWidget*> own;
    for (QObject* object : objects)
        if (object->isWidgetType())
            if (auto* child = static_cast<QWidget*>(object); !child->isWindow())
                own << child;
    if (own.size() != children.size()) {
        const QSet<QWidget*> placed(children.cbegin(), children.cend());
        QList<QWidget*> free;
        for (QWidget* child : std::as_const(own))
            if (!placed.contains(child))
                free << child;
        std::stable_sort(free.begin(), free.end(), [](const QWidget* a, const QWidget* b) {
            return a->y() != b->y() ? a->y() < b->y() : a->x() < b->x();
        });
        children += free;
    }
    for (QWidget* child : std::as_const(children)) {
        if (stopsTab(child))
            out << child;
        collect(child, out);
    }
}

} // namespace

QList<QWidget*> NativeTabOrder::readingOrder(QWidget* top) {
    QList<QWidget*> out;
    if (top)
        collect(top, out);
    return out;
}

void NativeTabOrder::arrange(QWidget* top) {
    const QList<QWidget*> order = readingOrder(top);
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

} // namespace ombrix
