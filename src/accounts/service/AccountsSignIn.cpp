#include "accounts/service/AccountsSignIn.h"

#include "accounts/service/AccountsPresentation.h"

namespace ombrix {

AccountsSignIn::Start AccountsSignIn::start(const AccountView& account) { return {account.kind, account.signInName()}; }

AccountsSignIn::Finish AccountsSignIn::finish(const AccountsPresentation& presentation,
                                              const std::optional<QString>& id, bool stackEndsOnAccount) {
    // Duplicate rows count: a sign-in may end on a second connection to an account.
    const auto account = id ? presentation.account(*id) : std::nullopt;
    if (!account)
        return {Finish::Step::Back, {}, false};
    if (stackEndsOnAccount)
        return {Finish::Step::BackToAccount, {}, false};
    return {Finish::Step::ShowKind, account->kind, presentation.kinds().size() >= 2};
}

} // namespace ombrix
