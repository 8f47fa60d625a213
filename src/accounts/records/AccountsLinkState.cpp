#include "accounts/records/AccountsLinkState.h"

namespace ombrix {

AccountsLinkState::Phase AccountsLinkState::phaseWord() const {
    if (phase == QLatin1String("starting"))
        return Phase::Starting;
    if (phase == QLatin1String("offering"))
        return Phase::Offering;
    if (phase == QLatin1String("linking"))
        return Phase::Linking;
    if (phase == QLatin1String("done"))
        return Phase::Done;
    if (phase == QLatin1String("error"))
        return Phase::Error;
    if (phase == QLatin1String("stopped"))
        return Phase::Stopped;
    return Phase::Other;
}

bool AccountsLinkState::isPending() const {
    switch (phaseWord()) {
    case Phase::Starting:
    case Phase::Offering:
    case Phase::Linking:
        return true;
    default:
        return false;
    }
}

std::variant<AccountsFlowStart<AccountsLinkState>, NativeFlowError> AccountsLinkReply::start() const {
    return accountsFlowStart(*this, QStringLiteral("Link refused"));
}

} // namespace ombrix
