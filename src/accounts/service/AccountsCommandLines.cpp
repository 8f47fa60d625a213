#include "accounts/service/AccountsCommandLines.h"

#include "accounts/service/AccountsPresentation.h"
#include "accounts/service/ShellWords.h"

namespace ombrix {

namespace {

const QString kHere = QStringLiteral("here");

} // namespace

QString AccountsCommandLines::commandWord(const std::optional<AccountsPageState>& state) {
    // The engine hands its command ready for a shell, quoted where it needs it: quoting it again would make a quoted
    // path one word with its quotes in it.
    return state && state->cliCommand ? *state->cliCommand : QString::fromUtf16(kDefaultCommand);
}

QString AccountsCommandLines::runLine(const std::optional<AccountsPageState>& state, const AccountView& account) {
    const QString target = account.ambient ? QString::fromUtf16(kAmbientWord) : account.id;
    return commandWord(state) + QStringLiteral(" run ") + nativeShellWord(account.kind) + u' ' +
           nativeShellWord(target) + QStringLiteral(" --");
}

bool AccountsCommandLines::needsInstall(const std::optional<AccountsPageState>& state) {
    return state && state->cli && state->cli->state != kHere;
}

AccountsInstallOffer AccountsCommandLines::installOffer(const AccountsPresentation& presentation,
                                                        const std::optional<AccountsPageState>& state) {
    const QString path = state && state->cli ? state->cli->path : QString();
    return {
        presentation.text(QStringLiteral("Installer la commande ombrix ?"),
                          QStringLiteral("Install the ombrix command?")),
        presentation.text(QStringLiteral("La commande sera disponible dans votre terminal : "),
                          QStringLiteral("The command will be available in your terminal: ")) +
            presentation.display(path),
        presentation.text(QStringLiteral("Installer et copier"), QStringLiteral("Install and copy")),
        presentation.text(QStringLiteral("Annuler"), QStringLiteral("Cancel")),
    };
}

bool AccountsCommandLines::pasteSafe(const QString& line) {
    for (const QChar c : line) {
        switch (c.category()) {
        case QChar::Other_Control:       // the C0 and C1 controls: line feed, return, tab, escape...
        case QChar::Separator_Line:      // U+2028
        case QChar::Separator_Paragraph: // U+2029
            return false;
        default:
            break;
        }
    }
    return true;
}

QString AccountsCommandLines::lineAfterInstall(const std::optional<AccountsPageState>& state, const QString& line) {
    if (!state || !state->cliCommand)
        return line;
    // The lines built here begin with the engine's word as given; a line that quoted it is recognised as well.
    for (const QString& word : {nativeShellWord(*state->cliCommand), *state->cliCommand}) {
        const QString prefix = word + u' ';
        if (line.startsWith(prefix))
            return QString::fromUtf16(kDefaultCommand) + line.mid(word.size());
    }
    return line;
}

} // namespace ombrix
