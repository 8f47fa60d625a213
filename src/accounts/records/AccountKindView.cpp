/*
 * Turns an agent kind's id into its screen name and works out which sign-in choices its login list
 * allows.
 */
#include "accounts/records/AccountKindView.h"

namespace ombrix {

QString AccountKindView::displayName(const QString& kind) {
    if (kind == u"claude")
        return QStringLiteral("Claude");
    if (kind == u"codex")
        return QStringLiteral("Codex");
    // Lowercase everything, then raise each character that starts the string or follows
    // whitespace, so "my agent" becomes "My Agent".
    QString shown = kind.toLower();
    bool wordStart = true;
    for (auto& c : shown) {
        if (c.isSpace()) {
            wordStart = true;
        } else if (wordStart) {
            c = c.toUpper();
            wordStart = false;
        }
    }
    return shown;
}

AccountKindView::SignInMethods AccountKindView::signInMethods(bool launch, qsizetype terminals) const {
    SignInMethods methods;
    const bool url = login.contains(QStringLiteral("url"));
    const bool deviceCode = login.contains(QStringLiteral("device-code"));
    const bool command = login.contains(QStringLiteral("command"));
    // A command login counts as a direct sign-in only when the service can launch it; otherwise
    // the main choice is a terminal if one exists, else copying the command.
    if (url || deviceCode || (command && launch))
        methods.main = SignInMethods::Main::SignIn;
    else if (terminals > 0)
        methods.main = SignInMethods::Main::OpenTerminal;
    else
        methods.main = SignInMethods::Main::CopyCommand;
    methods.withCode = deviceCode;
    methods.openInTerminal = terminals > 0;
    methods.terminalPicker = terminals > 1;
    return methods;
}

} // namespace ombrix
