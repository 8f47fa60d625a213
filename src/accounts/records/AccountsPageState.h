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
};

} // namespace ombrix
