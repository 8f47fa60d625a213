#pragma once

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QStyle>
#include <QWidget>

#include <algorithm>
#include <string>

namespace ombrix::test {

// A text drawn in less room than it asks for: the layout gave its widget less than the widget's size hint (for a
// wrapping text: its longest word, and the height the given width needs), so part of it is cut or elided; or the
// text lies partly outside what holds it.
struct CutText {
    QString widget;
    QString text;
    QSize needs;
    QSize room;
};

// Hints are fractional measures rounded up to whole pixels, so a hint may pass its room by less than a pixel of
// ink: one pixel is let through.
inline constexpr int kFitsSlack = 1;

// The text a widget draws, read from its `text` property (labels, and the widgets that draw their own text); a
// button without one (an icon, a painted row) is read by the name it gives assistive technology.
inline QString shownText(const QWidget& widget) {
    const QString text = widget.property("text").toString();
    if (text.isEmpty() && qobject_cast<const QAbstractButton*>(&widget))
        return widget.accessibleName();
    return text;
}

// Where in the widget its text lies: as much of the widget as the text needs, placed by the label's alignment; a
// button centres its title, a painted text starts at the leading edge.
inline QRect inkBox(const QWidget& widget, const QSize& needs) {
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop;
    if (const auto* label = qobject_cast<const QLabel*>(&widget))
        alignment = label->alignment();
    else if (qobject_cast<const QAbstractButton*>(&widget))
        alignment = Qt::AlignCenter;
    return QStyle::alignedRect(widget.layoutDirection(), alignment, needs.boundedTo(widget.size()), widget.rect());
}

// Whether part of `box` (in `widget`'s coordinates) lies outside one of the widget's parents up to `root`. A scroll
// area's viewport cuts nothing in height: what lies above or below it is scrolled to.
inline bool outsideItsParents(const QWidget& widget, QRect box, const QWidget& root) {
    for (const QWidget* at = &widget; at != &root && at->parentWidget(); at = at->parentWidget()) {
        box.translate(at->pos());
        const QWidget* parent = at->parentWidget();
        const QRect room = parent->rect().adjusted(-kFitsSlack, -kFitsSlack, kFitsSlack, kFitsSlack);
        if (box.left() < room.left() || box.right() > room.right())
            return true;
        const auto* area = qobject_cast<const QAbstractScrollArea*>(parent->parentWidget());
        if (area && area->viewport() == parent) {
            // Only the part in sight goes on to be checked against the parents above.
            box.setTop(std::max(box.top(), room.top()));
            box.setBottom(std::min(box.bottom(), room.bottom()));
            if (box.isEmpty())
                return false;
            continue;
        }
        if (box.top() < room.top() || box.bottom() > room.bottom())
            return true;
    }
    return false;
}

// Every text in `root`'s shown tree that is cut. Containers (widgets with a layout) and scroll areas are not
// texts themselves: what they hold is checked one by one. A line edit scrolls what is typed into it and is skipped.
inline QList<CutText> cutTexts(const QWidget& root) {
    QList<CutText> cut;
    QList<const QWidget*> widgets{&root};
    for (QWidget* child : root.findChildren<QWidget*>())
        widgets.append(child);
    for (const QWidget* widget : widgets) {
        if ((widget != &root && !widget->isVisibleTo(&root)) || widget->layout() ||
            qobject_cast<const QAbstractScrollArea*>(widget) || qobject_cast<const QLineEdit*>(widget))
            continue;
        const QString text = shownText(*widget);
        if (text.isEmpty())
            continue;
        const QSize needs = widget->hasHeightForWidth()
                                ? QSize(widget->minimumSizeHint().width(), widget->heightForWidth(widget->width()))
                                : widget->sizeHint();
        if (needs.width() > widget->width() + kFitsSlack || needs.height() > widget->height() + kFitsSlack ||
            outsideItsParents(*widget, inkBox(*widget, needs), root))
            cut.append({QString::fromUtf8(widget->metaObject()->className()), text, needs, widget->size()});
    }
    return cut;
}

// One line per cut text, for a failure message.
inline std::string describe(const QList<CutText>& cut) {
    QStringList lines;
    for (const CutText& text : cut)
        lines << QStringLiteral("%1 \"%2\" needs %3x%4, has %5x%6")
                     .arg(text.widget, text.text)
                     .arg(text.needs.width())
                     .arg(text.needs.height())
                     .arg(text.room.width())
                     .arg(text.room.height());
    return lines.join(QLatin1Char('\n')).toStdString();
}

} // namespace ombrix::test
