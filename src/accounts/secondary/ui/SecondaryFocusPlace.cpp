#include "accounts/secondary/ui/SecondaryFocusPlace.h"

#include "accounts/window/ui/NativeAccountsSlots.h"

#include <QWidget>

#include <algorithm>
#include <utility>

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

// Whether `widget` belongs to one of the `going` widgets, up to `content`.
bool isGoing(const QWidget* widget, const QWidget* content, const QList<QPointer<QWidget>>& going) {
    for (const QWidget* w = widget; w && w != content; w = w->parentWidget())
        if (std::any_of(going.cbegin(), going.cend(), [w](const QPointer<QWidget>& g) { return g.data() == w; }))
            return true;
    return false;
}

} // namespace

void SecondaryFocusPlace::leave(NativePage* host, const QWidget* content) {
    m_holder = nullptr;
    QWidget* focused = keyboardOf(host);
    if (focused == host)
        return; // the host holds a place already
    if (!focused || !content || !content->isAncestorOf(focused)) {
        m_place.clear();
        return;
    }
    m_place = placeOf(focused, host);
    m_holder = focused;
}

void SecondaryFocusPlace::wait(NativePage* host) {
    if (m_holder && keyboardOf(host) == m_holder)
        host->setFocus(Qt::OtherFocusReason);
}

void SecondaryFocusPlace::takeOver(NativePage* host, const NativePage& earlier) {
    const QWidget* focused = keyboardOf(&earlier);
    if (!focused || (focused != &earlier && !earlier.isAncestorOf(focused)))
        return;
    m_place = focused == &earlier ? kWaitingPlace : placeOf(focused, &earlier);
    m_holder = nullptr;
    // Before the window shows again: given the keyboard back, it would else give it to its first control, the
    // toolbar's Back.
    host->setFocus(Qt::OtherFocusReason);
}

void SecondaryFocusPlace::enter(NativePage* host, QWidget* content, bool provisional,
                                const QList<QPointer<QWidget>>& going) {
    const QPointer<QWidget> holder = std::exchange(m_holder, nullptr);
    if (m_place.isEmpty())
        return;
    QWidget* focused = keyboardOf(host);
    if (focused != host && (!holder || focused != holder)) {
        m_place.clear(); // the user went on
        return;
    }
    // The old drawing's control goes with its drawing: the host holds the keyboard until the place shows.
    const auto holdMeanwhile = [&] {
        if (keyboardOf(host) != host)
            host->setFocus(Qt::OtherFocusReason);
    };
    // Shown now rather than on the next turn, so that the control is there to take the keyboard and show its ring.
    content->show();
    QWidget* control = nullptr;
    QWidget* first = nullptr;
    // In the order Tab walks.
    for (QWidget* w = content->nextInFocusChain(); w != content && !control; w = w->nextInFocusChain()) {
        if (!content->isAncestorOf(w) || !takesTab(w, content) || isGoing(w, content, going))
            continue;
        if (!first)
            first = w;
        if (placeOf(w, host) == m_place)
            control = w;
    }
    // The fuller content that follows is likely to bring the control back: sent to the first control meanwhile, the
    // keyboard would leave the place for good, and the page would jump to its top and back.
    if (!control && provisional) {
        holdMeanwhile();
        return;
    }
    if (!control)
        control = first;
    if (!control) {
        // Nothing here to press (a checklist of gaps without buttons): the keyboard left on the screen itself would
        // show no ring and give a screen reader nothing to say.
        m_place.clear();
        emit host->returnedKeyboard();
        // No window took it: the host holds it rather than see it thrown down the window with the old drawing.
        if (QWidget* now = keyboardOf(host); now && isGoing(now, content, going))
            host->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (!control->isEnabled()) {
        holdMeanwhile();
        return;
    }
    m_place.clear();
    // Straight from the old control to its like: one move, which a screen reader tells once.
    if (control != keyboardOf(host))
        control->setFocus(Qt::OtherFocusReason);
    // The page may have been scrolled far from it, and a ring out of sight leaves the next key to act unseen.
    emit host->placedKeyboard(control);
}

} // namespace ombrix
