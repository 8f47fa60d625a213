/*
 * Turns one listed session into what its row shows and offers. It sets the name, the running,
 * priority and external marks, the account line and the share meter with its text. Then it sets
 * the tooltip, and only for a controllable session the action menu. The menu holds one move per
 * target, then interrupt and stop as the control's verbs allow, then a divider and a priority
 * toggle when the session has a working directory. Labels go through the presentation's text, and
 * account labels through display.
 */
#include "accounts/window/NativeSessionReading.h"

#include "design/NativeFormat.h"

#include <algorithm>

namespace ombrix {

NativeSessionReading NativeSessionReading::of(const AccountsPresentation& p, const AccountDemandSessionView& session,
                                              const std::optional<QString>& priorityProject) {
    using Item = NativeSessionReading::Item;
    NativeSessionReading r;
    r.key = session.key;
    r.name = session.displayName(p.wording(0));
    r.running = session.running;
    r.priority = session.isPriority(priorityProject);
    r.external = !session.launchedByOmbrix;
    // A session with no account label reads "Account not attributed" instead.
    r.accountLine = session.accountLabel
                        ? p.display(*session.accountLabel)
                        : p.text(QStringLiteral("Compte non attribué"), QStringLiteral("Account not attributed"));
    if (session.share) {
        r.share = *session.share;
        // The text is held at 100 % while the meter is given the share as it is.
        r.percent = NativeFormat::consumed(std::min(*session.share, 1.0), p.locale());
        r.shareLabel = p.text(QStringLiteral("Part de la session : "), QStringLiteral("Session share: ")) + r.percent;
    }
    r.runningLabel = p.text(QStringLiteral("Session en cours"), QStringLiteral("Running session"));
    r.priorityLabel = p.text(QStringLiteral("Projet prioritaire"), QStringLiteral("Priority project"));
    r.externalLabel = p.text(QStringLiteral("Session externe · contrôle indisponible"),
                             QStringLiteral("External session · control unavailable"));
    r.unknownShareLabel =
        p.text(QStringLiteral("Part de consommation inconnue"), QStringLiteral("Consumption share unknown"));
    // The tooltip is the name when the session is controllable, "Control unavailable" when it is
    // running but not controllable, and "Idle" otherwise.
    r.controllable = session.controllable();
    if (r.controllable)
        r.tooltip = r.name;
    else if (session.running)
        r.tooltip = p.text(QStringLiteral("Contrôle indisponible"), QStringLiteral("Control unavailable"));
    else
        r.tooltip = p.text(QStringLiteral("Inactive"), QStringLiteral("Idle"));
    // A row without control stops here. The same text stands where the menu would, and menuTooltip
    // and items stay empty.
    if (!r.controllable) {
        r.unavailable = r.tooltip;
        return r;
    }
    r.menuTooltip = p.text(QStringLiteral("Actions sur "), QStringLiteral("Actions for ")) + r.name;
    // Move entries come first, in targetList's order, each carrying the target account's id.
    for (const AccountDemandTargetView& target : session.targetList())
        r.items << Item{Item::Action::moveTo,
                        p.text(QStringLiteral("Déplacer vers "), QStringLiteral("Move to ")) + p.display(target.label),
                        target.id};
    const QList<QString>& verbs = session.control->verbs;
    // Interrupt comes before stop, and each is added only when its verb is listed.
    if (verbs.contains(QStringLiteral("interrupt")))
        r.items << Item{
            Item::Action::interrupt, p.text(QStringLiteral("Interrompre"), QStringLiteral("Interrupt")), {}};
    if (verbs.contains(QStringLiteral("stop")))
        r.items << Item{Item::Action::stop, p.text(QStringLiteral("Arrêter"), QStringLiteral("Stop")), {}};
    if (session.cwd) {
        // A default Item is the divider, with no text or target.
        r.items << Item{};
        r.items << (r.priority
                        ? Item{Item::Action::clearPriority,
                               p.text(QStringLiteral("Retirer la priorité"), QStringLiteral("Clear priority")),
                               {}}
                        : Item{Item::Action::setPriority,
                               p.text(QStringLiteral("Donner la priorité"), QStringLiteral("Prioritize project")),
                               {}});
    }
    return r;
}

} // namespace ombrix
