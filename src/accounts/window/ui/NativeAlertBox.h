#pragma once

#include "accounts/window/NativeConfirm.h"

class QMessageBox;
class QWidget;

namespace ombrix {

// The confirmation alert of the accounts window: the platform's message box, window-modal over the popover so
// it never closes it, in plain text, with no default button (Return confirms nothing) and Escape cancelling.
class NativeAlertBox {
public:
    NativeAlertBox() = delete;

    // The box, not yet shown; it deletes itself once closed.
    static QMessageBox* create(const NativeAlert& alert, QWidget* parent);
    // Whether the box was closed with its primary button.
    static bool confirmed(const QMessageBox& box);
};

} // namespace ombrix
