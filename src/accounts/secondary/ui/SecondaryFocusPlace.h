#pragma once

#include <QStringList>

class QWidget;

namespace ombrix {

// Where the keyboard stands in a secondary screen whose content is built anew at each change of its flow: the control
// that held it in the old content hands it to its like in the new one (the one made at the same place), so that
// opening a disclosure or a reload leaves the keyboard where the user had it.
class SecondaryFocusPlace {
public:
    // Before the old `content` goes: notes the control of it that holds the keyboard, and lets `host` hold the
    // keyboard meanwhile rather than have it thrown to another control of the window.
    void leave(QWidget* host, const QWidget* content);
    // Once the new `content` stands in `host`: gives the keyboard to the control at the noted place, or, when the
    // place is gone, to the content's first control. While that control is disabled (the flow at work), `host` keeps
    // the keyboard and the place waits for the next content; a user who moved the keyboard meanwhile drops it.
    void enter(QWidget* host, QWidget* content);

private:
    QStringList m_place; // empty: the keyboard is elsewhere
};

} // namespace ombrix
