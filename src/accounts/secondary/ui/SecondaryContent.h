#pragma once

#include "accounts/secondary/ui/SecondaryFocusPlace.h"

#include <QList>
#include <QPointer>
#include <QString>

class QVBoxLayout;
class QWidget;

namespace ombrix {

class NativePage;

// The content of a secondary screen, drawn anew whenever its flow changes, in one widget that stays for the screen's
// life. The old drawing stays on view, and its control keeps the keyboard, until the new one stands: then the keyboard
// goes straight to that control's like in the new drawing and the old drawing goes. A widget the new drawing takes over
// as it is (a field being typed in) stays, with the keyboard and what it holds.
class SecondaryContent {
public:
    // The widget is made in `host`, and put in its layout by the first `place`.
    explicit SecondaryContent(NativePage* host);

    // Where the screen draws: the parent of every widget of a drawing.
    QWidget* widget() const { return m_widget; }
    // Starts a new drawing, in the control font, enabled as the flow says, and gives back its column. The old drawing
    // goes later, not now: the change may come from a click inside it, and its control holds the keyboard.
    QVBoxLayout* renew(bool enabled, int verticalPadding, int spacing);
    // The new drawing stands: it shows now rather than by the layout on the next turn (a height the window measured in
    // between, one it asked for before, would lack it, and the popover would shrink and grow back), the keyboard goes
    // to its place in it (`SecondaryFocusPlace::enter`, `provisional` as there), and what the old drawing held and the
    // new one did not take over goes.
    void place(bool provisional = false);
    // The screen built afresh in place of `earlier` (`SecondaryFocusPlace::takeOver`).
    void takeOver(const NativePage& earlier);

    // The small spinner of a flow at work.
    static void addSpinner(QVBoxLayout* column, QWidget* content);
    // The flow's error as the user is shown it.
    static void addError(QVBoxLayout* column, QWidget* content, const QString& shown);

private:
    NativePage* m_host;
    QWidget* m_widget;
    QList<QPointer<QWidget>> m_drawn; // the old drawing's widgets while the new one is made
    SecondaryFocusPlace m_place;      // where the keyboard stands, kept across the drawings
};

} // namespace ombrix
