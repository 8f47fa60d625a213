/*
 * Both replies replace the held page's glance with their own and ignore any ok flag; with no page
 * held they answer false.
 */
#include "accounts/records/AccountsVerbReply.h"

namespace ombrix {

bool AccountsVerbReply::applyTo(std::optional<AccountsPageState>& page) const {
    return AccountsPageState::replaceView(page, view);
}

bool AccountsRefreshReply::applyTo(std::optional<AccountsPageState>& page) const {
    return AccountsPageState::replaceView(page, view);
}

} // namespace ombrix
