#include "accounts/records/AccountsVerbReply.h"

namespace ombrix {

void AccountsVerbReply::applyTo(std::optional<AccountsPageState>& page) const {
    if (page)
        page->view = view;
}

void AccountsRefreshReply::applyTo(std::optional<AccountsPageState>& page) const {
    if (page)
        page->view = view;
}

} // namespace ombrix
