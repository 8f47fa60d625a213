/*
 * Reads everything the accounts window's frame draws around its page from the store in a single
 * pass. titleOf maps the route to its toolbar title, and of calls it and then fills the toolbar,
 * the Options menu, the body shown before a page state exists, the notice banner and the footer.
 * Each value is taken from the store as it stands at the call, so nothing is kept between calls.
 * Every visible word goes through store.text (French, English), and notice text goes through
 * store.display, so the same masking applies as elsewhere.
 */
#include "accounts/window/NativeFrameReading.h"

#include "accounts/service/AccountsStore.h"
#include "design/NativeFormat.h"

namespace ombrix {

namespace {

using Kind = AccountsRoute::Kind;

} // namespace

// One title per route kind. Agent pages take the provider name of their agent kind. Account pages
// take their account's provider while the store still finds that account, and fall back to the
// generic "Account" once it is gone.
QString NativeFrameReading::titleOf(const AccountsStore& store, const AccountsRoute& route) {
    switch (route.kind()) {
    case Kind::home:
        return store.text(QStringLiteral("Comptes"), QStringLiteral("Accounts"));
    case Kind::agent:
        // An agent route without a kind passes an empty string to provider.
        return AccountsStore::provider(route.agentKind().value_or(QString()));
    case Kind::account:
        if (const auto account = store.account(route.accountId().value_or(QString())))
            return AccountsStore::provider(account->kind);
        return store.text(QStringLiteral("Compte"), QStringLiteral("Account"));
    case Kind::preferences:
        return store.text(QStringLiteral("Réglages"), QStringLiteral("Settings"));
    case Kind::add:
        return store.text(QStringLiteral("Ajouter un compte"), QStringLiteral("Add account"));
    case Kind::computers:
        return store.text(QStringLiteral("Ordinateurs reliés"), QStringLiteral("Linked computers"));
    case Kind::fleet:
        return store.text(QStringLiteral("Sessions de vos ordinateurs"), QStringLiteral("Sessions on your computers"));
    case Kind::ready:
        return store.text(QStringLiteral("Cet ordinateur"), QStringLiteral("This computer"));
    }
    // Reached only for a kind outside the listed cases, and then the title is empty.
    return {};
}

// `now` is epoch milliseconds as a double. It is truncated to qint64 for the QDateTime that time
// formatting compares against.
NativeFrameReading NativeFrameReading::of(const AccountsStore& store, double now) {
    const AccountsRoute& route = store.route();
    const std::optional<AccountsPageState>& state = store.state();
    const qsizetype kinds = store.kinds().size();
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(qint64(now));
    const QString locale = store.locale();
    NativeFrameReading r;

    // Back stands on every page but home, except an agent page while fewer than two kinds are
    // listed. With one kind, an agent route has no back button; with two it has one.
    r.back = route.kind() != Kind::home && !(route.kind() == Kind::agent && kinds < 2);
    r.backLabel = store.text(QStringLiteral("Retour"), QStringLiteral("Back"));
    r.title = titleOf(store, route);
    // The spinner can show only where the actions stand, so a busy store on the settings page
    // shows no spinner.
    r.actions = route.kind() == Kind::home || route.kind() == Kind::agent || route.kind() == Kind::account;
    r.spinner = r.actions && store.busy();
    // A stopped engine has no page to read, and the refresh is what starts it again.
    r.refreshEnabled = !store.busy() && (state.has_value() || store.engineStopped());
    r.refreshTooltip = store.text(QStringLiteral("Actualiser les comptes"), QStringLiteral("Refresh accounts"));
    // With a page state, the tooltip gains a second line giving the time of the view it was read
    // from.
    if (state)
        r.refreshTooltip += u'\n' + NativeFormat::time(state->view.at, locale, at);
    r.optionsLabel = QStringLiteral("Options");

    // The item helper builds a non-divider entry. Its shortcut is empty unless one is given.
    const auto item = [](QString text, QString symbol, AccountsRoute route, QKeySequence shortcut = {}) {
        return Option{false, std::move(text), std::move(symbol), std::move(route), std::move(shortcut)};
    };
    r.options << item(store.text(QStringLiteral("Ajouter un compte"), QStringLiteral("Add account")),
                      QStringLiteral("plus"), AccountsRoute::add());
    // A divider has no text, symbol, route or shortcut.
    r.options << Option{true, {}, {}, {}, {}};
    // Each gated item shows only for a flag that is present and true.
    if (state && state->links.value_or(false))
        r.options << item(store.text(QStringLiteral("Relier un ordinateur"), QStringLiteral("Link a computer")),
                          QStringLiteral("desktopcomputer"), AccountsRoute::computers());
    if (state && state->fleet.value_or(false))
        r.options << item(store.text(QStringLiteral("Reprendre une session"), QStringLiteral("Resume a session")),
                          QStringLiteral("network"), AccountsRoute::fleet());
    if (state && state->ready.value_or(false))
        r.options << item(store.text(QStringLiteral("Vérifier cet ordinateur"), QStringLiteral("Check this computer")),
                          QStringLiteral("laptopcomputer"), AccountsRoute::ready());
    r.options << item(store.text(QStringLiteral("Réglages"), QStringLiteral("Settings")), QStringLiteral("gearshape"),
                      AccountsRoute::preferences(), QKeySequence(Qt::CTRL | Qt::Key_Comma));
    // The Overview entry, with Ctrl+1, comes after its own divider. It is added only away from
    // home and only while at least two kinds are listed.
    if (route.kind() != Kind::home && kinds >= 2) {
        r.options << Option{true, {}, {}, {}, {}};
        r.options << item(store.text(QStringLiteral("Vue d’ensemble"), QStringLiteral("Overview")),
                          QStringLiteral("square.grid.2x2"), AccountsRoute::home(), QKeySequence(Qt::CTRL | Qt::Key_1));
    }

    const std::optional<AccountsNotice>& notice = store.notice();
    // The body stays loading (its default) unless a page state exists (content) or loading has
    // ended with an error notice (failure). With no state, still loading and an error notice, the
    // body is still loading.
    if (state)
        r.body = Body::content;
    else if (!store.loading() && notice && notice->error)
        r.body = Body::failure;
    r.loadingText = store.text(QStringLiteral("Lecture de vos comptes…"), QStringLiteral("Reading your accounts…"));
    r.failureText =
        store.text(QStringLiteral("Lecture des comptes impossible"), QStringLiteral("Could not load accounts"));
    // The failure tooltip is read only on failure, where the notice is known to be present.
    if (r.body == Body::failure)
        r.failureTooltip = store.display(notice->text);
    r.retryText = store.text(QStringLiteral("Réessayer"), QStringLiteral("Try again"));
    // Retry is allowed while idle, when the store has an api or the engine has stopped.
    r.retryEnabled = !store.busy() && (store.api() != nullptr || store.engineStopped());

    // No banner before the first page state, whatever the notice.
    if (state && notice)
        r.banner = Banner{notice->error, store.display(notice->text)};
    r.dismissLabel = store.text(QStringLiteral("Fermer"), QStringLiteral("Dismiss"));

    r.hidden = store.hidden();
    r.eyeSymbol = r.hidden ? QStringLiteral("eye.slash") : QStringLiteral("eye");
    r.eyeLabel = r.hidden ? store.text(QStringLiteral("Adresses masquées"), QStringLiteral("Addresses hidden"))
                          : store.text(QStringLiteral("Adresses visibles"), QStringLiteral("Addresses visible"));
    // The older-reading mark and its time tooltip appear only when the page's view counts as older
    // at `now`. Otherwise olderReading stays empty.
    if (state && state->view.olderReading(now)) {
        r.olderReading = store.text(QStringLiteral("Lecture ancienne"), QStringLiteral("Older reading"));
        r.olderReadingTooltip = NativeFormat::time(state->view.at, locale, at);
    }
    return r;
}

} // namespace ombrix
