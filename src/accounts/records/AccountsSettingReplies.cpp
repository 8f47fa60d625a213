/*
 * Writes each setting reply into the held page by forwarding its single field to the page's
 * matching setter. Each reply therefore follows that setter's rule: with no page held nothing is
 * written and false is returned.
 */
#include "accounts/records/AccountsSettingReplies.h"

namespace ombrix {

bool AccountsPrivacyReply::applyTo(std::optional<AccountsPageState>& page) const {
    return AccountsPageState::setEmailsHidden(page, emailsHidden);
}

bool AccountsSoundsReply::applyTo(std::optional<AccountsPageState>& page) const {
    return AccountsPageState::setSounds(page, sounds);
}

bool AccountsNotifyReply::applyTo(std::optional<AccountsPageState>& page) const {
    return AccountsPageState::setNotifyOnce(page, notifyOnce);
}

bool AccountsKindFilterReply::applyTo(std::optional<AccountsPageState>& page) const {
    return AccountsPageState::setKindFilter(page, kindFilter);
}

bool AccountsPriorityProjectReply::applyTo(std::optional<AccountsPageState>& page) const {
    return AccountsPageState::setPriorityProject(page, priorityProject);
}

// The whole map is replaced, not merged, so earlier entries the reply omits are gone.
bool AccountsRotationReply::applyTo(std::optional<AccountsPageState>& page) const {
    return AccountsPageState::setRotation(page, rotation);
}

} // namespace ombrix
