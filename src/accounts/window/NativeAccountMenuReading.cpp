/*
 * Builds the account menu for one account as an ordered list of action and title pairs. Each entry
 * is added only when its account flag allows it, so the list can be empty. Titles come from the
 * presentation's choice between the French and the English string.
 */
#include "accounts/window/NativeAccountMenuReading.h"

namespace ombrix {

NativeAccountMenuReading NativeAccountMenuReading::of(const AccountsPresentation& p, const AccountView& account) {
    NativeAccountMenuReading r;
    // A false flag skips the entry entirely, so the remaining entries close up without gaps.
    const auto add = [&](bool offered, Action action, const char16_t* french, const char16_t* english) {
        if (offered)
            r.entries << Entry{action, p.text(QString::fromUtf16(french), QString::fromUtf16(english))};
    };
    add(account.verbs.read, Action::refresh, u"Actualiser ce compte", u"Refresh this account");
    add(account.present, Action::copyCommand, u"Copier la commande", u"Copy command");
    add(!account.ambient, Action::rename, u"Renommer", u"Rename");
    add(account.offersSignIn(), Action::signIn, u"Se connecter", u"Sign in");
    add(account.verbs.consumeResetCredit, Action::resetCredit, u"Utiliser un crédit de réinitialisation",
        u"Use a reset credit");
    // Forget is added last on purpose, because divider() checks only the final entry.
    add(account.verbs.forget, Action::forget, u"Retirer le compte", u"Remove account");
    r.help = p.text(QStringLiteral("Options du compte"), QStringLiteral("Account options"));
    return r;
}

} // namespace ombrix
