#pragma once

#include <QList>
#include <QPointer>
#include <QStringList>

class QWidget;

namespace ombrix {

class NativePage;

// Where the keyboard stands in a secondary screen whose content is drawn anew at each change of its flow: the control
// that held it in the old drawing hands it straight to its like in the new one (the same control of the row or block
// that shows the same thing), so that opening a disclosure, a reload or the popover opened again leaves the keyboard
// where the user had it, and a screen reader hears of the control alone, never of the screen in between.
class SecondaryFocusPlace {
public:
    // Before the drawing in `content` is replaced: notes the control of it that holds the keyboard. The control keeps
    // the keyboard, and must stay on view, until `enter` hands it over.
    void leave(NativePage* host, const QWidget* content);
    // The noted control is about to be disabled (the flow at work): `host` holds the keyboard meanwhile, rather than
    // have it thrown to another control of the window, and the place waits for a drawing that offers it enabled.
    void wait(NativePage* host);
    // Once the new drawing stands in `content`, the widgets of `going` (the old drawing's, about to go) aside: gives
    // the keyboard to the control at the noted place, or, when the place is gone, to the drawing's first control, and
    // has the window bring that control into sight; a drawing without any control gives it back to the window. While
    // that control is disabled, or while a `provisional` drawing (a spinner, or a first answer that a fuller one
    // follows, which may offer fewer controls) lacks the place, `host` holds the keyboard and the place waits for the
    // next drawing; a user who moved the keyboard meanwhile drops it.
    void enter(NativePage* host, QWidget* content, bool provisional, const QList<QPointer<QWidget>>& going);
    // `host` built afresh in place of `earlier`, a screen of the same route: where the keyboard stood in `earlier` is
    // noted as `leave` notes it, and `host` holds the keyboard until `enter` finds the place in its content. A
    // keyboard elsewhere (the window's toolbar, another page) stays where it is.
    void takeOver(NativePage* host, const NativePage& earlier);

private:
    QStringList m_place;        // empty: the keyboard is elsewhere; relative to the host
    QPointer<QWidget> m_holder; // the old drawing's control that holds the keyboard until `enter`
};

} // namespace ombrix
