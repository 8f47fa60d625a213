/*
 * Answers questions about the held accounts page, such as the first offered terminal, the
 * designated kinds and the rotation switches, and applies replies to it in place. Every setter
 * goes through one helper that does nothing and answers false while no page is held, so a reply
 * that arrives before the page is loaded is dropped rather than stored.
 */
#include "accounts/records/AccountsPageState.h"

namespace ombrix {

std::optional<QString> AccountsPageState::firstTerminal() const {
    // The guard keeps first() from being called on an empty list.
    if (!offersTerminals())
        return std::nullopt;
    return terminals->first().id;
}

// The pointer aims into kinds and stays valid only while that list is left unchanged; with
// duplicate kinds the first entry wins.
const AccountKindView* AccountsPageState::kindView(const QString& kind) const {
    for (const auto& entry : kinds)
        if (entry.kind == kind)
            return &entry;
    return nullptr;
}

QList<AccountKindView> AccountsPageState::designatedKinds() const {
    QList<AccountKindView> designated;
    for (const auto& entry : kinds)
        if (entry.designate)
            designated << entry;
    return designated;
}

// Without a map every kind is on; with one, a missing key defaults to true, so a map holding only
// a false entry for one kind turns just that kind off.
bool AccountsPageState::rotationOn(const QString& kind) const { return !rotation || rotation->value(kind, true); }

bool AccountsPageState::rotationShown() const { return rotation && !designatedKinds().isEmpty(); }

// With no designated kinds the loop finds nothing switched off and answers true.
bool AccountsPageState::automaticRotationOn() const {
    for (const auto& entry : kinds)
        if (entry.designate && !rotationOn(entry.kind))
            return false;
    return true;
}

namespace {

template <typename Change>
bool change(std::optional<AccountsPageState>& held, Change&& apply) {
    if (!held)
        return false;
    apply(*held);
    return true;
}

} // namespace

bool AccountsPageState::replaceView(std::optional<AccountsPageState>& held, const AccountsGlanceView& view) {
    return change(held, [&](auto& page) { page.view = view; });
}

bool AccountsPageState::setEmailsHidden(std::optional<AccountsPageState>& held, bool hidden) {
    return change(held, [&](auto& page) { page.emailsHidden = hidden; });
}

bool AccountsPageState::setSounds(std::optional<AccountsPageState>& held, bool on) {
    return change(held, [&](auto& page) { page.sounds = on; });
}

bool AccountsPageState::setNotifyOnce(std::optional<AccountsPageState>& held, bool on) {
    return change(held, [&](auto& page) { page.notifyOnce = on; });
}

bool AccountsPageState::setRotation(std::optional<AccountsPageState>& held, const QMap<QString, bool>& rotation) {
    return change(held, [&](auto& page) { page.rotation = rotation; });
}

bool AccountsPageState::setKindFilter(std::optional<AccountsPageState>& held, const std::optional<QString>& kind) {
    return change(held, [&](auto& page) { page.kindFilter = kind; });
}

bool AccountsPageState::setPriorityProject(std::optional<AccountsPageState>& held, const std::optional<QString>& cwd) {
    return change(held, [&](auto& page) { page.priorityProject = cwd; });
}

// Both fields are written together, so an absent command is stored even when a wrapper is present,
// and command() then falls back to its default name.
bool AccountsPageState::setInstalledCli(std::optional<AccountsPageState>& held,
                                        const std::optional<CliWrapperView>& cli,
                                        const std::optional<QString>& cliCommand) {
    return change(held, [&](auto& page) {
        page.cli = cli;
        page.cliCommand = cliCommand;
    });
}

} // namespace ombrix
