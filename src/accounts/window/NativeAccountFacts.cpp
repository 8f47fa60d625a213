/*
 * Turns one AccountView into the ordered rows of its detail pane. FactList collects Items: labels
 * come from the presentation's text(french, english), times and numbers are formatted with its
 * locale, and fact() turns an absent value into a "Not reported" row instead of dropping it. of()
 * appends status, readings, credits, provider and Ombrix measurements, and connections in a fixed
 * order, with rule items between groups. It then adds action rows: a primary-account link, the
 * failure message and notices. The pane gets the items in exactly this order.
 */
#include "accounts/window/NativeAccountFacts.h"

#include "design/NativeFormat.h"

#include <algorithm>

namespace ombrix {

namespace {

using Item = NativeAccountFacts::Item;
using ItemKind = Item::Kind;

// Shared state of one of() call: the presentation, the current time and the items appended so far.
class FactList {
public:
    FactList(const AccountsPresentation& p, double now) : m_p(p), m_now(now) {}

    QString text(const char16_t* french, const char16_t* english) const {
        return m_p.text(QString::fromUtf16(french), QString::fromUtf16(english));
    }
    QString time(double moment) const {
        // now is read as milliseconds since the epoch, since it becomes the reference QDateTime
        // passed to NativeFormat::time.
        return NativeFormat::time(moment, m_p.locale(), QDateTime::fromMSecsSinceEpoch(qint64(m_now)));
    }
    QString number(double value) const { return NativeFormat::number(value, m_p.locale()); }

    // A labelled fact; an absent value reads "Not reported", a present one is masked unless the record's own
    // reading masked it already.
    void fact(const QString& label, const std::optional<QString>& value, bool masked = false) {
        Item item;
        item.label = label;
        item.value = !value ? text(u"Non déclaré", u"Not reported") : masked ? *value : m_p.display(*value);
        items << item;
    }
    void add(ItemKind kind, const QString& label = {}, const QString& id = {}) {
        Item item;
        item.kind = kind;
        item.label = label;
        item.id = id;
        items << item;
    }
    // Keeps absence through formatting, so fact() still writes "Not reported" for a missing
    // number.
    std::optional<QString> numberOf(const std::optional<double>& value) const {
        return value ? std::optional(number(*value)) : std::nullopt;
    }

    QList<Item> items;

private:
    const AccountsPresentation& m_p;
    double m_now;
};

} // namespace

NativeAccountFacts NativeAccountFacts::of(const AccountsPresentation& p, const std::optional<AccountsPageState>& state,
                                          const AccountView& account, double now) {
    FactList list(p, now);
    const AccountsWording wording = p.wording(now);
    // The status row always comes first and has no value of its own, only a label.
    list.add(ItemKind::status, p.status(account, now));
    if (const auto wall = account.paceEstimate(now))
        list.fact(list.text(u"Limite estimée au rythme actuel", u"Estimated limit at the current pace"),
                  list.time(*wall));
    list.fact(list.text(u"Dernière lecture valide", u"Last successful reading"),
              account.readAt ? std::optional(list.time(*account.readAt)) : std::nullopt);
    if (const auto& failure = account.failure) {
        list.fact(list.text(u"Dernier échec", u"Last failure"), list.time(failure->at));
        list.fact(list.text(u"En échec depuis", u"Failing since"), list.time(failure->since));
    }
    list.fact(list.text(u"Provenance", u"Origin"), account.readingFrom);
    // With no sources, nullopt gives "Not reported" rather than an empty joined string.
    list.fact(QStringLiteral("Sources"),
              account.sources.isEmpty() ? std::nullopt : std::optional(account.sources.join(QStringLiteral(", "))));
    std::optional<QString> cost;
    // Three outcomes: no readCost gives "Not reported", 0 gives "No consumption", and any other
    // value is formatted as a number.
    if (account.readCost)
        cost = *account.readCost == 0 ? list.text(u"Sans consommation", u"No consumption")
                                      : list.number(*account.readCost);
    list.fact(list.text(u"Coût de lecture", u"Read cost"), cost);

    list.fact(list.text(u"Dossier", u"Folder"), account.folder);
    // fact() has just appended the folder row, so last() is that row. It is retyped with the
    // unmasked path to copy and a button label, while its shown value went through display().
    if (account.folder) {
        Item& folder = list.items.last();
        folder.kind = ItemKind::folder;
        folder.copy = *account.folder;
        folder.button = list.text(u"Copier le chemin", u"Copy path");
    }
    // An empty model list reads as "Not reported", the same as no list at all.
    const bool anyModel = account.models && !account.models->isEmpty();
    list.fact(list.text(u"Modèles", u"Models"), anyModel ? std::optional(account.modelsFact(wording)) : std::nullopt);
    // Passed as already masked, so the value is shown without display().
    list.fact(list.text(u"Mesures indisponibles", u"Unavailable measurements"),
              account.unavailableMeasurements(wording), true);
    list.add(ItemKind::rule);

    if (const auto& relief = account.relief) {
        list.fact(list.text(u"Crédits supplémentaires", u"Additional credits"), relief->creditsWords(wording));
        list.fact(list.text(u"Solde", u"Balance"), relief->creditsBalance);
        list.fact(list.text(u"Crédits de réinitialisation", u"Reset credits"), list.number(relief->resetCredits));
        list.fact(list.text(u"Dépassement", u"Overage"),
                  relief->overage ? std::optional(relief->overage->words(wording)) : std::nullopt);
        if (relief->overage && relief->overage->reason)
            list.fact(list.text(u"Motif", u"Reason"), relief->overage->reason);
        const auto& spend = relief->spendControl;
        // remainingPercent is scaled to a fraction and capped at 1, so 40 gives 0.4 and 150 gives
        // 1.0.
        list.fact(list.text(u"Budget restant", u"Budget remaining"),
                  spend
                      ? std::optional(NativeFormat::consumed(std::min(spend->remainingPercent / 100, 1.0), p.locale()))
                      : std::nullopt);
        // The reset row exists only with a spend control. Inside it, a missing resetsAt still
        // shows as "Not reported".
        if (spend)
            list.fact(list.text(u"Retour du budget", u"Budget reset"),
                      spend->resetsAt ? std::optional(list.time(*spend->resetsAt)) : std::nullopt);
    } else {
        // Without relief, one placeholder row stands for the whole credits group.
        list.fact(list.text(u"Crédits et dépassement", u"Credits and overage"), std::nullopt);
    }
    list.add(ItemKind::rule);

    if (const auto& provider = account.provider) {
        list.fact(list.text(u"Fournisseur · total de jetons", u"Provider · lifetime tokens"),
                  list.numberOf(provider->lifetimeTokens));
        list.fact(list.text(u"Fournisseur · jetons aujourd’hui", u"Provider · today's tokens"),
                  list.numberOf(provider->todayTokens));
        list.fact(list.text(u"Fournisseur · maximum quotidien", u"Provider · daily peak"),
                  list.numberOf(provider->peakDailyTokens));
    } else {
        // Likewise, a single row replaces the three provider rows when there is no provider.
        list.fact(list.text(u"Mesures du fournisseur", u"Provider measurements"), std::nullopt);
    }
    if (const auto& ours = account.ours) {
        list.fact(list.text(u"Via Ombrix · tours", u"Through Ombrix · turns"), list.number(ours->turns));
        list.fact(list.text(u"Via Ombrix · jetons", u"Through Ombrix · tokens"), list.number(ours->tokens));
    } else {
        list.fact(list.text(u"Mesures via Ombrix", u"Measurements through Ombrix"), std::nullopt);
    }

    // Every row of the glance, duplicates included, that is another connection to this account.
    QList<AccountView> connections;
    // A row counts as a connection when it is not this account and either names this account in
    // duplicateOf or is listed in this account's twins.
    if (state)
        for (const AccountView& row : state->view.rows)
            if (row.id != account.id && (row.duplicateOf == account.id || account.twins.contains(row.id)))
                connections << row;
    // With no matching rows in the state, the twin ids are still listed as plain text, or "None"
    // when there are none.
    if (connections.isEmpty()) {
        list.fact(list.text(u"Autres connexions", u"Other connections"),
                  account.twins.isEmpty() ? list.text(u"Aucune", u"None") : account.twins.join(QStringLiteral(", ")));
    } else {
        // Connections get their own ruled section, one item per row, carrying the name to show and
        // the id to open.
        list.add(ItemKind::rule);
        list.add(ItemKind::heading, list.text(u"Connexions au même compte", u"Connections to the same account"));
        for (const AccountView& row : connections)
            list.add(ItemKind::connection, p.name(row), row.id);
    }
    // The link is offered only when the presentation can resolve the primary account's id.
    if (account.duplicateOf && p.account(*account.duplicateOf))
        list.add(ItemKind::primary, list.text(u"Ouvrir le compte principal", u"Open the primary account"),
                 *account.duplicateOf);
    // Failure message and notices go last, each passed through display().
    if (account.failure && account.failure->message)
        list.add(ItemKind::failure, p.display(*account.failure->message));
    for (const AccountNoticeView& notice : account.notices)
        list.add(ItemKind::notice, p.display(notice.text));
    return NativeAccountFacts{list.items};
}

} // namespace ombrix
