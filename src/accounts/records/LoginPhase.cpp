#include "accounts/records/LoginPhase.h"

namespace ombrix {

LoginPhase::Phase LoginPhase::phaseWord() const {
    if (phase == QLatin1String("starting"))
        return Phase::Starting;
    if (phase == QLatin1String("waiting"))
        return Phase::Waiting;
    if (phase == QLatin1String("ticket"))
        return Phase::Ticket;
    if (phase == QLatin1String("done"))
        return Phase::Done;
    if (phase == QLatin1String("error"))
        return Phase::Error;
    return Phase::Other;
}

bool LoginPhase::isPending() const {
    switch (phaseWord()) {
    case Phase::Starting:
    case Phase::Waiting:
    case Phase::Ticket:
        return true;
    default:
        return false;
    }
}

std::variant<AccountsFlowStart<LoginPhase>, NativeFlowError> AccountsLoginReply::start() const {
    return accountsFlowStart(*this, QStringLiteral("Sign-in refused"));
}

} // namespace ombrix
