#pragma once

#include <QStringList>

class QWidget;

namespace ombrix {

class NativePage;

// Where the keyboard stands in a secondary screen whose content is built anew at each change of its flow: the control
// that held it in the old content hands it to its like in the new one (the same control of the row or block that
// shows the same thing), so that opening a disclosure, a reload or the popover opened again leaves the keyboard where
// the user had it.
class SecondaryFocusPlace {
public:
    // Before the old `content` goes: notes the control of it that holds the keyboard, and lets `host` hold the
    // keyboard meanwhile rather than have it thrown to another control of the window.
    void leave(NativePage* host, const QWidget* content);
    // Once the new `content` stands in `host`: gives the keyboard to the control at the noted place, or, when the
    // place is gone, to the content's first control, and has the window bring that control into sight; content
    // without any control gives it back to the window. While that control is disabled (the flow at work), or while a
    // `provisional` content (a spinner, or a first answer that a fuller one follows, which may offer fewer controls)
    // lacks the place, `host` keeps the keyboard and the place waits for the next content; a user who moved the
    // keyboard meanwhile drops it.
    void enter(NativePage* host, QWidget* content, bool provisional = false);
    // `host` built afresh in place of `earlier`, a screen of the same route: where the keyboard stood in `earlier` is
    // noted as `leave` notes it, and `host` holds the keyboard until `enter` finds the place in its content. A
    // keyboard elsewhere (the window's toolbar, another page) stays where it is.
    void takeOver(NativePage* host, const NativePage& earlier);

private:
    QStringList m_place; // empty: the keyboard is elsewhere; relative to the host
};

} // namespace ombrix
