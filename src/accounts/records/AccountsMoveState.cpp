#include "accounts/records/AccountsMoveState.h"

namespace ombrix {

AccountsMoveResult::Outcome AccountsMoveResult::outcomeWord() const {
    if (outcome == QLatin1String("moved"))
        return Outcome::Moved;
    if (outcome == QLatin1String("back"))
        return Outcome::Back;
    if (outcome == QLatin1String("ordered"))
        return Outcome::Ordered;
    if (outcome == QLatin1String("handed"))
        return Outcome::Handed;
    if (outcome == QLatin1String("stopped"))
        return Outcome::Stopped;
    return Outcome::Other;
}

AccountsMoveState::Phase AccountsMoveState::phaseWord() const {
    if (phase == QLatin1String("running"))
        return Phase::Running;
    if (phase == QLatin1String("error"))
        return Phase::Error;
    return Phase::Ended;
}

std::variant<AccountsFlowStart<AccountsMoveState>, NativeFlowError> AccountsMoveReply::start() const {
    return accountsFlowStart(*this, QStringLiteral("Move refused"));
}

} // namespace ombrix
