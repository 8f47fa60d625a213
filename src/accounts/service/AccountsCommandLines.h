#pragma once

#include "accounts/records/AccountView.h"
#include "accounts/records/AccountsPageState.h"

#include <QString>

#include <optional>

namespace ombrix {

class AccountsPresentation;

// The offer to install the terminal command before a command line that needs it is copied. The confirming button
// comes first; the answer is yes only for it.
struct AccountsInstallOffer {
    QString message;
    QString informative;
    QString install;
    QString cancel;

    friend bool operator==(const AccountsInstallOffer&, const AccountsInstallOffer&) = default;
};

// The command lines offered for copying, for a POSIX shell.
class AccountsCommandLines {
public:
    static constexpr char16_t kDefaultCommand[] = u"ombrix";
    static constexpr char16_t kAmbientWord[] = u"ambient";

    // The terminal command's word that begins every line: the page's `cliCommand` as the engine gives it, ready for
    // a shell, else "ombrix". Every other word of a line is quoted.
    static QString commandWord(const std::optional<AccountsPageState>& state);

    // The line that runs an account's agent with that account: "<command> run <kind> <id or ambient> --".
    static QString runLine(const std::optional<AccountsPageState>& state, const AccountView& account);

    // Whether copying a line first offers to install the command: the page reports a command that is not the one
    // installed for this application.
    static bool needsInstall(const std::optional<AccountsPageState>& state);
    static AccountsInstallOffer installOffer(const AccountsPresentation& presentation,
                                             const std::optional<AccountsPageState>& state);

    // Whether a line may be handed to the clipboard: it holds no line break and no other control character.
    // Pasted into a terminal, a line break runs what precedes it at once, before the user has read it.
    static bool pasteSafe(const QString& line);

    // Once installed the command is "ombrix": a line that begins with the page's command word and a space begins
    // with "ombrix" instead; any other line is kept.
    static QString lineAfterInstall(const std::optional<AccountsPageState>& state, const QString& line);
};

} // namespace ombrix
