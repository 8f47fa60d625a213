#pragma once

#include "accounts/records/AccountView.h"

#include <QString>

#include <optional>

namespace ombrix {

class AccountsPresentation;

// Where the screens go when a sign-in starts and ends.
class AccountsSignIn {
public:
    // What the sign-in screen is told about the account being signed in again.
    struct Start {
        QString kind;
        QString accountName; // the account's id; empty for the ambient account, which signs in without one
        friend bool operator==(const Start&, const Start&) = default;
    };
    static Start start(const AccountView& account);

    // The screen after a finished sign-in (the page reloaded first).
    struct Finish {
        enum class Step {
            Back,          // no account, or one the page does not hold: the previous screen, nothing marked
            BackToAccount, // it was started from that account's page: back to it, the account marked
            ShowKind,      // the kind's accounts, the account marked
        };
        Step step = Step::Back;
        QString kind;             // ShowKind: the account's kind
        bool homeOnStack = false; // ShowKind: the back stack is just the home page (two or more kinds listed)
        friend bool operator==(const Finish&, const Finish&) = default;
    };
    // `stackEndsOnAccount`: the back stack's last route is the account route of `id`.
    static Finish finish(const AccountsPresentation& presentation, const std::optional<QString>& id,
                         bool stackEndsOnAccount);

    // How long the signed-in account stays marked, in milliseconds.
    static constexpr int kRecentMarkMs = 2000;
};

} // namespace ombrix
