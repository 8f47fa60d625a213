#pragma once

#include "foundation/RecordCodec.h"

namespace ombrix {

// One agent kind that the engine handles, as an element of the page state's `kinds`, in the engine's order.
struct AccountKindView {
    QString kind;
    bool designate = false;
    std::optional<QString> why;
    QList<QString> login;
    QString reads;
    bool multipleLimits = false;
    bool measured = false;
    bool providers = false;
    OMBRIX_RECORD(AccountKindView, kind, designate, why, login, reads, multipleLimits, measured, providers)

    // An agent kind's name on screen: "Claude", "Codex", else each word capitalised and the rest in lower case.
    static QString displayName(const QString& kind);

    // What the sign-in screen offers for this kind when no sign-in is under way.
    struct SignInMethods {
        enum class Main { SignIn, OpenTerminal, CopyCommand };
        Main main = Main::CopyCommand;
        bool withCode = false;       // "Sign in with a code"
        bool openInTerminal = false; // "Open in Terminal"
        bool terminalPicker = false; // a "Terminal" picker, for two terminals or more
        friend bool operator==(const SignInMethods&, const SignInMethods&) = default;
    };
    // `launch`: the service can start a command-line sign-in by itself; `terminals`: how many terminals it offers.
    SignInMethods signInMethods(bool launch, qsizetype terminals) const;
};

} // namespace ombrix
