#include "accounts/records/AccountsSettingReplies.h"

namespace ombrix {

void AccountsPrivacyReply::applyTo(std::optional<AccountsPageState>& page) const {
    if (page)
        page->emailsHidden = emailsHidden;
}

void AccountsSoundsReply::applyTo(std::optional<AccountsPageState>& page) const {
    if (page)
        page->sounds = sounds;
}

void AccountsNotifyReply::applyTo(std::optional<AccountsPageState>& page) const {
    if (page)
        page->notifyOnce = notifyOnce;
}

void AccountsKindFilterReply::applyTo(std::optional<AccountsPageState>& page) const {
    if (page)
        page->kindFilter = kindFilter;
}

void AccountsPriorityProjectReply::applyTo(std::optional<AccountsPageState>& page) const {
    if (page)
        page->priorityProject = priorityProject;
}

void AccountsRotationReply::applyTo(std::optional<AccountsPageState>& page) const {
    if (page)
        page->rotation = rotation;
}

} // namespace ombrix
