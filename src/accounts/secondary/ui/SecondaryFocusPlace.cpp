#include "accounts/secondary/ui/SecondaryFocusPlace.h"

#include "accounts/window/ui/NativeAccountsSlots.h"

#include <QWidget>

namespace ombrix {

namespace {

// A control's place in its screen: its name, or its kind where it has none, and those of the widgets around it up
// to the screen. A screen builds its content the same way each time, so the place holds across contents, and across
// screens of one route.
QStringList placeOf(const QWidget* control, const QWidget* host) {
    QStringList place;
    for (const QWidget* w = control; w && w != host; w = w->parentWidget())
        place << (w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName());
    return place;
}

bool takesTab(const QWidget* widget, const QWidget* content) {
    return (widget->focusPolicy() & Qt::TabFocus) && !widget->focusProxy() && widget->isVisibleTo(content);
}

// The control that holds the keyboard of `host`'s window, or will once the window has it: the window's own, not the
// application's. A screen renewed while its popover is closed, or shown but not yet given the keyboard, would else
// lose the place, and the window would give the keyboard, once it has it, to the control after the old content.
QWidget* keyboardOf(const QWidget* host) { return host->window()->focusWidget(); }

// The place of a screen that held the keyboard itself, waiting to give it on: a place no control has, so that the
// keyboard goes to the first control.
const QStringList kWaitingPlace{QString()};

} // namespace

void SecondaryFocusPlace::leave(NativePage* host, const QWidget* content) {
    QWidget* focused = keyboardOf(host);
    if (focused == host)
        return; // the host holds a place already
    if (!focused || !content || !content->isAncestorOf(focused)) {
        m_place.clear();
        return;
    }
    m_place = placeOf(focused, host);
    host->setFocus(Qt::OtherFocusReason);
}

void SecondaryFocusPlace::takeOver(NativePage* host, const NativePage& earlier) {
    const QWidget* focused = keyboardOf(&earlier);
    if (!focused || (focused != &earlier && !earlier.isAncestorOf(focused)))
        return;
    m_place = focused == &earlier ? kWaitingPlace : placeOf(focused, &earlier);
    // Before the window shows again: given the keyboard back, it would else give it to its first control, the
    // toolbar's Back.
    host->setFocus(Qt::OtherFocusReason);
}

void SecondaryFocusPlace::enter(NativePage* host, QWidget* content, bool provisional) {
    if (m_place.isEmpty())
        return;
    if (keyboardOf(host) != host) {
        m_place.clear(); // the user went on
        return;
    }
    // Shown now rather than on the next turn, so that the control is there to take the keyboard and show its ring.
    content->show();
    QWidget* control = nullptr;
    QWidget* first = nullptr;
    // In the order Tab walks.
    for (QWidget* w = content->nextInFocusChain(); w != content && !control; w = w->nextInFocusChain()) {
        if (!content->isAncestorOf(w) || !takesTab(w, content))
            continue;
        if (!first)
            first = w;
        if (placeOf(w, host) == m_place)
            control = w;
    }
    // The fuller content that follows is likely to bring the control back: sent to the first control meanwhile, the
    // keyboard would leave the place for good, and the page would jump to its top and back.
    if (!control && provisional)
        return;
    if (!control)
        control = first;
    if (!control) {
        // Nothing here to press (a checklist of gaps without buttons): the keyboard left on the screen itself would
        // show no ring and give a screen reader nothing to say.
        m_place.clear();
        emit host->returnedKeyboard();
        return;
    }
    if (!control->isEnabled())
        return;
    m_place.clear();
    control->setFocus(Qt::OtherFocusReason);
    // The page may have been scrolled far from it, and a ring out of sight leaves the next key to act unseen.
    emit host->placedKeyboard(control);
}

} // namespace ombrix
