#pragma once

#include "accounts/window/NativeConfirm.h"

class QMessageBox;
class QObject;
class QWidget;

namespace ombrix {

// The confirmation alert of the accounts window: the platform's message box as a sheet over the popover, modal to
// it so it never closes it, its question as its title, in plain text. Return presses the button that holds the
// focus; an alert whose primary button is the default starts with the focus there, any other on Cancel, so that a
// stray Return never stops, removes or spends anything. Escape cancels.
class NativeAlertBox {
public:
    NativeAlertBox() = delete;

    // The box, not yet shown; it deletes itself once closed.
    static QMessageBox* create(const NativeAlert& alert, QWidget* parent);
    // Whether the box was closed with its primary button.
    static bool confirmed(const QMessageBox& box);
    // Closes `box`, not answered yet, up or put away with the closed popover, for a question that no longer stands
    // (what it asks about is gone): `asker` hears no answer from it.
    static void withdraw(QMessageBox* box, const QObject* asker);
};

} // namespace ombrix
