#pragma once

#include "accounts/records/AccountKindView.h"
#include "accounts/records/AccountsGlanceView.h"
#include "accounts/records/AccountsTerminalView.h"
#include "accounts/records/CliWrapperView.h"

namespace ombrix {

// The whole accounts page, the reply of GET "/api/accounts"; held by the store, which changes single fields in place
// as replies arrive.
struct AccountsPageState {
    AccountsGlanceView view;
    QString locale;
    std::optional<bool> sounds;
    bool notifyOnce = false;
    std::optional<QMap<QString, bool>> rotation;
    std::optional<QString> refused;
    std::optional<bool> emailsHidden;
    std::optional<QString> kindFilter;
    std::optional<QString> priorityProject;
    QList<AccountKindView> kinds;
    QString folderRoot;
    bool terminal = false;
    bool launch = false;
    std::optional<QString> cliCommand;
    std::optional<CliWrapperView> cli;
    std::optional<QList<AccountsTerminalView>> terminals;
    std::optional<bool> moves;
    std::optional<bool> links;
    std::optional<bool> fleet;
    std::optional<bool> ready;
    OMBRIX_RECORD(AccountsPageState, view, locale, sounds, notifyOnce, rotation, refused, emailsHidden, kindFilter,
                  priorityProject, kinds, folderRoot, terminal, launch, cliCommand, cli, terminals, moves, links, fleet,
                  ready)

    // French texts when the locale, lower-cased, begins with "fr".
    bool french() const { return locale.toLower().startsWith(QStringLiteral("fr")); }
    // Addresses are hidden only when the page says true.
    bool hidden() const { return emailsHidden.value_or(false); }
    // Chimes play unless the page says false.
    bool soundsOn() const { return sounds.value_or(true); }
    // The terminal command's name.
    QString command() const { return cliCommand.value_or(QStringLiteral("ombrix")); }
    // The terminal named in requests: the first one offered; none for an absent or empty list.
    std::optional<QString> firstTerminal() const;
    bool offersTerminals() const { return terminals && !terminals->isEmpty(); }

    // The kind's entry in `kinds`, or null.
    const AccountKindView* kindView(const QString& kind) const;
    // The kinds that can be chosen, in the service's order.
    QList<AccountKindView> designatedKinds() const;
    // A kind's rotation switch is on when the map has no entry for it or its entry is true.
    bool rotationOn(const QString& kind) const;
    // The automatic-rotation entry exists only with a rotation map and at least one designated kind, and reads as
    // on while no designated kind is switched off.
    bool rotationShown() const;
    bool automaticRotationOn() const;

    // The kind-filter request is needed only when the filter names another kind (or none).
    bool needsKindFilter(const QString& kind) const { return kindFilter != kind; }

    // Replies change single fields of the held page in place; with no page held, the reply's value is dropped.
    // Each answers whether the page was changed.
    static bool replaceView(std::optional<AccountsPageState>& held, const AccountsGlanceView& view);
    static bool setEmailsHidden(std::optional<AccountsPageState>& held, bool hidden);
    static bool setSounds(std::optional<AccountsPageState>& held, bool on);
    static bool setNotifyOnce(std::optional<AccountsPageState>& held, bool on);
    static bool setRotation(std::optional<AccountsPageState>& held, const QMap<QString, bool>& rotation);
    static bool setKindFilter(std::optional<AccountsPageState>& held, const std::optional<QString>& kind);
    static bool setPriorityProject(std::optional<AccountsPageState>& held, const std::optional<QString>& cwd);
    static bool setInstalledCli(std::optional<AccountsPageState>& held, const std::optional<CliWrapperView>& cli,
                                const std::optional<QString>& cliCommand);
};

} // namespace ombrix
