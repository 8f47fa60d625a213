/*
 * Turns the resume flow's held plan reply into the texts and flags the resume panel draws, plus
 * the computer picker's rows. `of` reads the layout the flow picks for the reply and hands it to
 * one of three helpers that fill only their own fields. It then adds the trailing control from
 * whether the request comes from another computer. Every service text passes through the store's
 * masking, and fixed texts are picked in the store's language.
 */
#include "accounts/moves/NativeMovePlanReading.h"

#include "accounts/service/AccountsStore.h"
#include "foundation/NumberConversion.h"

#include <QLocale>

namespace ombrix {

namespace {

const QString kSeparator = QStringLiteral(" · ");

// Fills the refused layout. A missing reason becomes an empty `refusedWhy`, not an absent one.
void readRefused(NativeMovePlanReading& reading, const AccountsMovePlanView& plan, const AccountsStore& store) {
    reading.refusedTitle =
        store.text(QStringLiteral("Transfert impossible"), QStringLiteral("Cannot move this conversation"));
    reading.refusedWhy = store.display(plan.why.value_or(QString()));
    // Only this code has a way out the panel can offer.
    if (plan.code == QStringLiteral("no-signed-in-account"))
        reading.connectAccount =
            store.text(QStringLiteral("Connecter un compte"), QStringLiteral("Connect an account"));
}

// Fills the bring-back layout. With no account the detail falls back to "Local account". The live
// note appears only when `live` compares equal to true.
void readBack(NativeMovePlanReading& reading, const AccountsMoveBack& back, const AccountsStore& store) {
    reading.destination = store.text(QStringLiteral("Cet ordinateur"), QStringLiteral("This computer"));
    reading.destinationDetail = back.account
                                    ? store.display(*back.account)
                                    : store.text(QStringLiteral("Compte local"), QStringLiteral("Local account"));
    if (back.live == true)
        reading.liveNote = store.text(QStringLiteral("À la prochaine pause du terminal."),
                                      QStringLiteral("At the terminal's next pause."));
    reading.bringBack = store.text(QStringLiteral("Ramener ici"), QStringLiteral("Bring back here"));
}

// Dereferences `reply.plan` unchecked, so it is called only for the forward layout.
void readForward(NativeMovePlanReading& reading, const NativeResumeFlow& flow, const AccountsMovePlanView& reply,
                 const AccountsStore& store) {
    const MovePlan& plan = *reply.plan;
    const QString provider = AccountsStore::provider(plan.cli);
    reading.destination = store.display(plan.to.name);
    reading.destinationDetail = provider;
    // The detail reads "<provider> · <account>", or just the provider when the destination names
    // no account.
    if (plan.to.account)
        reading.destinationDetail += kSeparator + store.display(*plan.to.account);
    if (plan.isHandOff())
        reading.handOffNote = store.text(QStringLiteral("Une nouvelle conversation reprend le travail dans "),
                                         QStringLiteral("A new conversation continues the work in ")) +
                              provider + u'.';
    for (const MoveRefusal& refusal : plan.refusals)
        reading.refusals.append(store.display(refusal.why));
    for (const QString& leave : plan.leaves)
        reading.leaves.append(store.display(leave));
    reading.action = plan.isHandOff() ? store.text(QStringLiteral("Transmettre"), QStringLiteral("Hand off"))
                                      : store.text(QStringLiteral("Déplacer"), QStringLiteral("Move"));
    // The panel does not decide whether the action can run: that flag comes from the flow.
    reading.actionEnabled = flow.actionEnabled();

    reading.detailsTitle = store.text(QStringLiteral("Détails du transfert"), QStringLiteral("Transfer details"));
    if (!plan.why.isEmpty())
        reading.detailsWhy = store.display(plan.why);
    // When the size is absent, or byteCount refuses it, the transcript line is left out.
    if (plan.carries.transcriptBytes) {
        if (const auto size = NativeMovePlanReading::byteCount(*plan.carries.transcriptBytes))
            reading.transcript =
                store.text(QStringLiteral("Conversation : "), QStringLiteral("Conversation: ")) + *size;
    }
    // Always the plural: the service counts, the sentence does not agree.
    if (plan.carries.files)
        reading.files =
            QString::number(*plan.carries.files) + store.text(QStringLiteral(" fichiers"), QStringLiteral(" files"));
    if (const auto& workspace = plan.carries.workspace) {
        // Without a branch its place stays between the two separators.
        reading.workspace =
            store.display(workspace->repo.root + kSeparator + workspace->branch.value_or(QString()) + kSeparator +
                          QString::number(workspace->changed) + u' ' +
                          store.text(QStringLiteral("fichiers modifiés"), QStringLiteral("changed files")));
    }
    if (const auto json = reply.prettifiedJSON())
        reading.json = store.display(*json);

    // Picking another agent is offered only when the request has no `from`, that is, for a
    // conversation on this computer.
    if (!flow.request().from) {
        reading.changeAgent = store.text(QStringLiteral("Changer d'agent"), QStringLiteral("Change agent"));
        reading.agentTitle = QStringLiteral("Agent");
        for (const QString& kind : flow.agentChoices())
            reading.agents.append({kind, AccountsStore::provider(kind)});
        reading.selectedAgent = flow.selectedCLI();
    }
}

} // namespace

std::optional<QString> NativeMovePlanReading::byteCount(double bytes) {
    // wholeInt64 is the gate: a size it rejects yields nothing rather than a wrong number.
    const std::optional<qint64> whole = wholeInt64(bytes);
    if (!whole)
        return std::nullopt;
    // The system's wording of sizes, in decimal units as files are counted.
    return QLocale().formattedDataSize(*whole, 1, QLocale::DataSizeSIFormat);
}

// With no plan held, or the none layout, every layout field keeps its default. Only the trailing
// control below can still be set.
NativeMovePlanReading NativeMovePlanReading::of(const NativeResumeFlow& flow, const AccountsStore& store) {
    NativeMovePlanReading reading;
    if (const auto& reply = flow.plan()) {
        reading.layout = NativeResumeFlow::planLayout(*reply);
        switch (reading.layout) {
        case NativeResumeFlow::PlanLayout::refused:
            readRefused(reading, *reply, store);
            break;
        case NativeResumeFlow::PlanLayout::back:
            readBack(reading, *reply->back, store);
            break;
        case NativeResumeFlow::PlanLayout::forward:
            readForward(reading, flow, *reply, store);
            break;
        case NativeResumeFlow::PlanLayout::none:
            break;
        }
    }
    // A local conversation always gets "Another computer". One coming from elsewhere gets "Try
    // again" only after a refusal, and it is disabled while the flow is loading. A back or forward
    // plan from elsewhere gets neither.
    if (!flow.request().from) {
        reading.anotherComputer = store.text(QStringLiteral("Autre ordinateur"), QStringLiteral("Another computer"));
    } else if (reading.layout == NativeResumeFlow::PlanLayout::refused) {
        reading.tryAgain = store.text(QStringLiteral("Réessayer"), QStringLiteral("Try again"));
        reading.tryAgainEnabled = !flow.loading();
    }
    return reading;
}

// The fixed texts are set even before the machine list arrives. The rows and the empty note wait
// for the list, and the note appears only when a loaded list is empty.
NativeMachinePickerReading NativeMachinePickerReading::of(const NativeResumeFlow& flow, const AccountsStore& store) {
    NativeMachinePickerReading reading;
    reading.heading = store.text(QStringLiteral("Où reprendre ?"), QStringLiteral("Where to resume?"));
    reading.unavailable = store.text(QStringLiteral("Indisponible"), QStringLiteral("Unavailable"));
    reading.refresh = store.text(QStringLiteral("Actualiser"), QStringLiteral("Refresh"));
    if (!flow.machines())
        return reading;
    if (flow.machines()->machines.isEmpty())
        reading.empty = store.text(QStringLiteral("Aucun ordinateur relié."), QStringLiteral("No linked computers."));
    for (const AccountsMachineView& machine : flow.machines()->machines)
        reading.rows.append({machine.name, store.display(machine.name), machine.isOnline(), flow.canChoose(machine)});
    return reading;
}

} // namespace ombrix
