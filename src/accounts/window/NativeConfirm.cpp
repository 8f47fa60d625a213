/*
 * Turns each confirmation case into its alert and, once confirmed, into the store call it stands
 * for. makeAlert and confirm both visit the same variant with one lambda per case. confirm reads
 * the account or session from the store again before acting, so a confirmation given on an older
 * view does nothing once that view no longer holds. askRefresh asks first only when some row's
 * reading would cost quota, and refreshes at once otherwise.
 */
#include "accounts/window/NativeConfirm.h"

#include "accounts/service/AccountsStore.h"

namespace ombrix {

namespace {

// Gathers the case lambdas into one callable, so that std::visit calls the overload that matches
// the variant's active alternative.
template <class... Cases>
struct Overloaded : Cases... {
    using Cases::operator()...;
};
// Spelled out for compilers that do not deduce an aggregate's template arguments (clang before 17).
template <class... Cases>
Overloaded(Cases...) -> Overloaded<Cases...>;

// Shared by the Read and Refresh cases, so both ask the same question. The positional fields
// follow NativeAlert's declaration order.
NativeAlert refreshAlert(const AccountsPresentation& p) {
    return {p.text(QStringLiteral("Actualiser les comptes ?"), QStringLiteral("Refresh accounts?")),
            p.text(QStringLiteral("Cette lecture utilise les agents et peut consommer du quota."),
                   QStringLiteral("This reads the agents and can consume quota.")),
            p.text(QStringLiteral("Actualiser"), QStringLiteral("Refresh")),
            false,
            {},
            true};
}

// Starts an account verb on the account as the page holds it now, when it is still there and still offers it.
void verbAgain(AccountsStore& store, const AccountView& confirmed, const QString& verb,
               bool (*offers)(const AccountVerbsView&)) {
    // The account is looked up again by id because the confirmed view may be out of date. An
    // account that has gone, or that no longer offers the verb, is dropped without a message.
    const std::optional<AccountView> fresh = store.account(confirmed.id);
    if (!fresh || !offers(fresh->verbs))
        return;
    // The verb runs on the fresh view, not on the one the user confirmed.
    store.verb(verb, *fresh);
}

} // namespace

QString NativeConfirmations::sessionName(const AccountsPresentation& presentation,
                                         const AccountDemandSessionView& session) {
    // The wording is taken at moment 0 rather than at a current time.
    return session.displayName(presentation.wording(0));
}

NativeAlert NativeConfirmations::makeAlert(const AccountsPresentation& p, const std::optional<AccountsPageState>& state,
                                           const NativeConfirm& action) {
    // The question mark of the two named titles follows a space in both languages.
    const QString spacedQuestion = QStringLiteral(" ?");
    // Each case fills the title, message and button positionally. The cancel label is set after
    // the visit, so every case shares it.
    NativeAlert alert = std::visit(
        Overloaded{
            [&](const NativeConfirmCase::Stop& stop) {
                return NativeAlert{p.text(QStringLiteral("Arrêter "), QStringLiteral("Stop ")) +
                                       sessionName(p, stop.session) + spacedQuestion,
                                   p.text(QStringLiteral("La session sera fermée. Son historique reste disponible."),
                                          QStringLiteral("The session will close. Its history remains available.")),
                                   p.text(QStringLiteral("Arrêter"), QStringLiteral("Stop")),
                                   true,
                                   {}};
            },
            [&](const NativeConfirmCase::Forget& forget) {
                return NativeAlert{p.text(QStringLiteral("Retirer "), QStringLiteral("Remove ")) +
                                       p.name(forget.account) + spacedQuestion,
                                   p.text(QStringLiteral("Ce compte sera retiré de Ombrix."),
                                          QStringLiteral("This account will be removed from Ombrix.")),
                                   p.text(QStringLiteral("Retirer"), QStringLiteral("Remove")),
                                   true,
                                   {}};
            },
            [&](const NativeConfirmCase::Reset&) {
                return NativeAlert{
                    p.text(QStringLiteral("Utiliser un crédit ?"), QStringLiteral("Use a reset credit?")),
                    p.text(QStringLiteral("Cette action consomme un crédit de réinitialisation du compte."),
                           QStringLiteral("This consumes one of the account's reset credits.")),
                    p.text(QStringLiteral("Utiliser le crédit"), QStringLiteral("Use credit")),
                    true,
                    {}};
            },
            [&](const NativeConfirmCase::Read&) { return refreshAlert(p); },
            [&](const NativeConfirmCase::Refresh&) { return refreshAlert(p); },
            [&](const NativeConfirmCase::InstallCLI&) {
                // The alert offers replacement only when the page reports a command that is
                // installed elsewhere. With no state or no cli entry, it offers installation.
                const bool replacing = state && state->cli && state->cli->state == u"elsewhere";
                // The sentence keeps its line break even when no path follows it.
                QString message = p.text(QStringLiteral("La commande du terminal sera reliée à cette app.\n"),
                                         QStringLiteral("The terminal command will point to this app.\n"));
                // The command's path is appended after the line break only when the state knows
                // the command.
                if (state && state->cli)
                    message += p.display(state->cli->path);
                // The command's word is fixed here, whatever name the page gives the command.
                if (replacing)
                    return NativeAlert{p.text(QStringLiteral("Remplacer la commande ombrix ?"),
                                              QStringLiteral("Replace the ombrix command?")),
                                       message,
                                       p.text(QStringLiteral("Remplacer"), QStringLiteral("Replace")),
                                       true,
                                       {}};
                return NativeAlert{p.text(QStringLiteral("Installer la commande ombrix ?"),
                                          QStringLiteral("Install the ombrix command?")),
                                   message,
                                   p.text(QStringLiteral("Installer"), QStringLiteral("Install")),
                                   false,
                                   {},
                                   true};
            },
        },
        action);
    alert.cancel = p.text(QStringLiteral("Annuler"), QStringLiteral("Cancel"));
    return alert;
}

void NativeConfirmations::confirm(AccountsStore& store, const NativeConfirm& action) {
    std::visit(Overloaded{
                   [&](const NativeConfirmCase::Stop& stop) {
                       // The session is looked up again by key in the kind's current demand list.
                       const QList<AccountDemandSessionView> demand = store.demand(stop.kind);
                       const AccountDemandSessionView* current =
                           AccountDemandSessionView::find(demand, stop.session.key);
                       // The control is compared whole, verbs in order: any change means the menu the user chose from
                       // described another state of the session.
                       const bool same = current && current->control == stop.session.control && current->running &&
                                         current->launchedByOmbrix && current->control &&
                                         current->control->verbs.contains(QStringLiteral("stop"));
                       // When anything differs, the user is asked to reopen the menu and nothing
                       // is stopped. The session must also still be running, launched by the app,
                       // and its control must list "stop".
                       if (!same) {
                           store.show(store.text(QStringLiteral("Cette session a changé. Ouvrez à nouveau son menu."),
                                                 QStringLiteral("This session changed. Open its menu again.")),
                                      true);
                           return;
                       }
                       // The stop goes to the current session view, not to the one captured when
                       // the menu opened.
                       store.control(*current, stop.kind, QStringLiteral("stop"));
                   },
                   [&](const NativeConfirmCase::Forget& forget) {
                       // Each account verb checks its own flag again on the fresh view before it
                       // runs, using the matching verb string.
                       verbAgain(store, forget.account, QStringLiteral("forget"),
                                 [](const AccountVerbsView& verbs) { return verbs.forget; });
                   },
                   [&](const NativeConfirmCase::Reset& reset) {
                       verbAgain(store, reset.account, QStringLiteral("reset-credit"),
                                 [](const AccountVerbsView& verbs) { return verbs.consumeResetCredit; });
                   },
                   [&](const NativeConfirmCase::Read& read) {
                       verbAgain(store, read.account, QStringLiteral("read"),
                                 [](const AccountVerbsView& verbs) { return verbs.read; });
                   },
                   [&](const NativeConfirmCase::Refresh&) { store.refresh(); },
                   [&](const NativeConfirmCase::InstallCLI&) { store.installCLI(); },
               },
               action);
}

// A single row whose reading costs quota is enough to ask, and the loop stops at the first such
// row.
std::optional<NativeConfirmation> NativeConfirmations::askRefresh(AccountsStore& store) {
    for (const AccountView& row : store.rows())
        if (row.readCostsQuota())
            return NativeConfirmation(NativeConfirmCase::Refresh{});
    // No row costs quota, so the refresh runs at once and no confirmation is returned.
    store.refresh();
    return std::nullopt;
}

} // namespace ombrix
