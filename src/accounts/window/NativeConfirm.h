#pragma once

#include "accounts/records/AccountDemandSessionView.h"
#include "accounts/records/AccountView.h"
#include "accounts/service/AccountsPresentation.h"

#include <QString>
#include <QUuid>

#include <optional>
#include <variant>

namespace ombrix {

class AccountsStore;

// The accounts window's actions that ask the user first, each with a copy of its target as the page showed it when
// the question was raised. Nothing in a payload follows later page states: confirming looks the target up again.
namespace NativeConfirmCase {
struct Stop {
    AccountDemandSessionView session;
    QString kind; // the agent kind the session was listed under
};
struct Forget {
    AccountView account;
};
struct Reset {
    AccountView account;
};
struct Read {
    AccountView account;
};
struct Refresh {};
struct InstallCLI {};
} // namespace NativeConfirmCase

using NativeConfirm = std::variant<NativeConfirmCase::Stop, NativeConfirmCase::Forget, NativeConfirmCase::Reset,
                                   NativeConfirmCase::Read, NativeConfirmCase::Refresh, NativeConfirmCase::InstallCLI>;

// One pending question: a new one, with a new id, is a new alert even for the same action.
struct NativeConfirmation {
    QUuid id;
    NativeConfirm action;

    explicit NativeConfirmation(NativeConfirm action) : id(QUuid::createUuid()), action(std::move(action)) {}
};

// What an alert says, and how its primary button answers the keyboard.
struct NativeAlert {
    QString title;
    QString message;
    QString primary;
    bool destructive = false; // the primary button is drawn as a destructive one
    QString cancel;
    // Return presses the primary button; otherwise only a button that holds the focus answers Return. A destructive
    // action is never the default.
    bool primaryDefault = false;

    friend bool operator==(const NativeAlert&, const NativeAlert&) = default;
};

// Building the questions and carrying out the answers. Main thread only.
class NativeConfirmations {
public:
    NativeConfirmations() = delete;

    // The session's name as the agent page shows it: the last component of its working directory (a trailing "/"
    // ignored), else its title, masked.
    static QString sessionName(const AccountsPresentation& presentation, const AccountDemandSessionView& session);

    static NativeAlert makeAlert(const AccountsPresentation& presentation,
                                 const std::optional<AccountsPageState>& state, const NativeConfirm& action);

    // The user said yes: the target is looked up again in the store's current page and the action started only
    // while it still allows it. A stop whose session changed posts the changed-session notice; an account that is
    // gone or lost its verb is left alone without a word. The action runs as a task of its own.
    static void confirm(AccountsStore& store, const NativeConfirm& action);

    // The toolbar's refresh: the question to ask when a listed account costs quota to read, else nothing, and then
    // the refresh has already been started.
    static std::optional<NativeConfirmation> askRefresh(AccountsStore& store);
};

} // namespace ombrix
