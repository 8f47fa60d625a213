#pragma once

#include "design/ui/NativeFocusRing.h"
#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QList>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>

// What the keyboard tests of the windows share: the walk of Tab round a window, and what each of its stops shows.
namespace ombrix::test {

// A widget as a failure message names it: its kind, its name and its title.
inline std::string stopName(const QWidget* widget) {
    if (!widget)
        return "nothing";
    QString text = QString::fromLatin1(widget->metaObject()->className());
    if (!widget->objectName().isEmpty())
        text += QStringLiteral(" #") + widget->objectName();
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget); button && !button->text().isEmpty())
        text += QStringLiteral(" \"%1\"").arg(button->text());
    else if (!widget->accessibleName().isEmpty())
        text += QStringLiteral(" [%1]").arg(widget->accessibleName());
    return text.toStdString();
}

// Whether `widget`, holding the keyboard, shows it: its focus ring is lit; or it is a field or a drop-down list,
// which the style draws focused and a field with its caret. A scroll area shows nothing of it.
inline bool showsFocus(const QWidget* widget) {
    if (const NativeFocusRing* ring = NativeFocusRing::of(widget))
        return ring->lit();
    return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QComboBox*>(widget);
}

// Whether assistive technologies name a control by what it is for: a name of its own, not the value it holds (a
// drop-down list named by its chosen entry, a field by its text).
inline bool namedByItsLabel(const QAccessibleInterface* item) {
    if (!item)
        return false;
    const QString name = item->text(QAccessible::Name).trimmed();
    const QString value = item->text(QAccessible::Value).trimmed();
    return !name.isEmpty() && (value.isEmpty() || name != value);
}
inline bool namedByItsLabel(QWidget* control) {
    return control && namedByItsLabel(QAccessible::queryAccessibleInterface(control));
}

// The accessible interfaces from `item` down, depth first, as assistive technologies walk them.
inline void walkAccessible(QAccessibleInterface* item, const std::function<void(QAccessibleInterface*)>& visit) {
    if (!item)
        return;
    visit(item);
    for (int i = 0; i < item->childCount(); ++i)
        walkAccessible(item->child(i), visit);
}

// A click of the mouse's left button in `widget`, at `at` or in its middle, as a user's click reaches it; what the
// click queued is left for the caller to run.
inline void sendClick(QWidget* widget, std::optional<QPointF> at = std::nullopt) {
    const QPointF point = at.value_or(QPointF(widget->width() / 2.0, widget->height() / 2.0));
    QMouseEvent down(QEvent::MouseButtonPress, point, widget->mapToGlobal(point), Qt::LeftButton, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &down);
    QMouseEvent up(QEvent::MouseButtonRelease, point, widget->mapToGlobal(point), Qt::LeftButton, Qt::NoButton,
                   Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &up);
}

// A click in the middle of `widget`, then what it queued.
inline void click(QWidget* widget) {
    sendClick(widget);
    drainEvents();
}

// Presses Tab (Shift+Tab when `back`) on the control that holds the keyboard, as the user does, then lets what that
// queued run.
inline void pressTab(bool back = false) {
    QWidget* from = QApplication::focusWidget();
    if (!from)
        return;
    const int key = back ? Qt::Key_Backtab : Qt::Key_Tab;
    const Qt::KeyboardModifiers modifiers = back ? Qt::ShiftModifier : Qt::NoModifier;
    QKeyEvent down(QEvent::KeyPress, key, modifiers);
    QCoreApplication::sendEvent(from, &down);
    QKeyEvent up(QEvent::KeyRelease, key, modifiers);
    QCoreApplication::sendEvent(from, &up);
    drainEvents();
}

// Whether a control the keyboard has just reached shows it, and is no scrolling column, which shows nothing of it.
inline bool seenStop(const QWidget* stop) {
    return stop && !qobject_cast<const QAbstractScrollArea*>(stop) && showsFocus(stop);
}

// A walk of Tab round a window.
struct TabWalk {
    QList<QWidget*> stops; // in order, the control it started from last
    QStringList unseen;    // the stops that showed nothing of the keyboard when it reached them, named
    QStringList unnamed;   // the stops that give assistive technologies no name, or their value for a name

    // The object names of the stops, in order; a stop without a name is left out.
    QStringList names() const {
        QStringList named;
        for (const QWidget* stop : stops)
            if (stop && !stop->objectName().isEmpty())
                named << stop->objectName();
        return named;
    }
};

// Walks Tab once round from the control that holds the keyboard, looking at each stop as the walk reaches it (and
// with `atEach`, when given). It gives up after `limit` presses.
inline TabWalk walkTab(const std::function<void(QWidget* stop)>& atEach = {}, int limit = 40) {
    TabWalk walk;
    QWidget* start = QApplication::focusWidget();
    for (int step = 0; step < limit && start; ++step) {
        pressTab();
        QWidget* at = QApplication::focusWidget();
        walk.stops << at;
        if (!seenStop(at))
            walk.unseen << QString::fromStdString(stopName(at));
        if (!namedByItsLabel(at))
            walk.unnamed << QString::fromStdString(stopName(at));
        if (at && atEach)
            atEach(at);
        if (!at || at == start)
            break;
    }
    return walk;
}

} // namespace ombrix::test
