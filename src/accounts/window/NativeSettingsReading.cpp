/*
 * Builds the settings page reading from the page state, the busy flag, the engine's wait-alert
 * choice and the minutes offered. Without a page state, privacy and notify read off, sounds reads
 * on, rotation is hidden, and the command shows its status as unavailable. The general switches
 * are enabled only while the store is idle and a page state exists.
 */
#include "accounts/window/NativeSettingsReading.h"

namespace ombrix {

namespace {

// The wait alert shown while the engine has not told its choice yet.
constexpr qint64 kDefaultWaitAlert = 5;

} // namespace

NativeSettingsReading NativeSettingsReading::of(const AccountsPresentation& p,
                                                const std::optional<AccountsPageState>& state, bool busy,
                                                std::optional<qint64> waitAlert, const QList<int>& waitAlerts) {
    NativeSettingsReading r;
    // Wraps UTF-16 literals so each pair goes through the presentation's language choice.
    const auto text = [&](const char16_t* french, const char16_t* english) {
        return p.text(QString::fromUtf16(french), QString::fromUtf16(english));
    };
    r.busy = busy;
    r.generalEnabled = !busy && state.has_value();
    // Privacy and notify read off without a state, and sounds reads on.
    r.privacy = {text(u"Masquer les adresses", u"Hide addresses"), state && state->hidden(), {}};
    r.sounds = {text(u"Sons", u"Sounds"), !state || state->soundsOn(), {}};
    r.notify = {text(u"Notifier le prochain retour de quota", u"Notify when quota next resets"),
                state && state->notifyOnce,
                {}};
    r.waitAlertTitle = text(u"Signaler une session qui attend", u"Flag a session that waits");
    // While the engine has not told its choice, the list still marks 5 minutes, but
    // waitAlertEnabled is false. With offered minutes {0, 5, 15} and no choice, index 1 is
    // selected and the picker is disabled. A choice of 10 selects nothing.
    const qint64 shown = waitAlert.value_or(kDefaultWaitAlert);
    for (const int minutes : waitAlerts) {
        // The index is the list size before this choice is appended, which is this choice's
        // position. If minutes repeat, the last match wins.
        if (minutes == shown)
            r.waitAlertSelected = r.waitAlerts.size();
        // Zero minutes reads "Never"; any other value reads "After N min".
        r.waitAlerts << Choice{minutes, minutes == 0 ? text(u"Jamais", u"Never")
                                                     : text(u"Après ", u"After ") + QString::number(minutes) +
                                                           QStringLiteral(" min")};
    }
    // The picker is enabled only once the engine has told its choice.
    r.waitAlertEnabled = waitAlert.has_value();

    r.rotationShown = state && state->rotation.has_value();
    r.rotationTitle = text(u"Rotation des comptes", u"Account rotation");
    // Rotation switches follow state->kinds in order. There is one only for each kind marked
    // designate, and each switch keeps its kind for the click.
    if (r.rotationShown)
        for (const AccountKindView& kind : state->kinds)
            if (kind.designate)
                r.rotation << Switch{p.provider(kind.kind), state->rotationOn(kind.kind), kind.kind};

    if (state && state->priorityProject)
        r.priority = p.project(*state->priorityProject);
    r.priorityTitle = text(u"Projet prioritaire", u"Priority project");
    r.clearPriority = text(u"Retirer la priorité", u"Clear priority");

    r.commandTitle = text(u"Commande au terminal", u"Terminal command");
    // The CLI state decides the button. "here" gives none, "elsewhere" gives replace, and "absent"
    // gives install. The path is set whenever CLI info is present.
    if (state && state->cli) {
        const QString& cliState = state->cli->state;
        r.commandPath = p.display(state->cli->path);
        if (cliState == u"here") {
            r.commandState = text(u"Installée pour cette app", u"Installed for this app");
        } else if (cliState == u"elsewhere") {
            r.commandState = text(u"Liée à une autre installation", u"Points to another installation");
            r.command = Command::replace;
            r.commandButton = text(u"Remplacer la commande…", u"Replace command…");
        } else if (cliState == u"absent") {
            r.commandState = text(u"Non installée", u"Not installed");
            r.command = Command::install;
            r.commandButton = text(u"Installer la commande…", u"Install command…");
        } else {
            r.commandState = text(u"État non reconnu", u"Unrecognized state");
        }
    } else {
        r.commandState = text(u"État de la commande indisponible", u"Command status unavailable");
    }
    r.welcome = text(u"Revoir l’accueil", u"Show Welcome Again");
    return r;
}

} // namespace ombrix
