#pragma once

#include "accounts/service/AccountsCommandLines.h"

#include <QCoro/QCoroTask>

class QMessageBox;
class QWidget;

namespace ombrix {

// The confirmation that offers to install the terminal command before a command line is copied. The installation
// consumes nothing but changes the user's machine, so it is never the answer to a stray key: there is no default
// button and the keyboard focus starts on the cancelling button, so Return cancels unless the user moved the focus
// to the installing button; Escape cancels.
class AccountsInstallOfferBox {
public:
    // The box, not yet shown; it deletes itself once closed.
    static QMessageBox* create(const AccountsInstallOffer& offer, QWidget* parent = nullptr);
    // Whether the box's answer was the installing button.
    static bool accepted(const QMessageBox& box);
    // Shows the box modally and answers whether the user chose to install.
    static QCoro::Task<bool> ask(AccountsInstallOffer offer, QWidget* parent = nullptr);
};

} // namespace ombrix
