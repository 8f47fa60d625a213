/*
 * Reads a sign-in's phase word as an enum, decides from it whether polling goes on, and turns the
 * start reply into a started sign-in or a refusal.
 */
#include "accounts/records/LoginPhase.h"

#include "accounts/records/WordTable.h"

namespace ombrix {

LoginPhase::Phase LoginPhase::phaseWord() const {
    return wordIn(phase,
                  {
                      {QLatin1String("starting"), Phase::Starting},
                      {QLatin1String("waiting"), Phase::Waiting},
                      {QLatin1String("ticket"), Phase::Ticket},
                      {QLatin1String("done"), Phase::Done},
                      {QLatin1String("error"), Phase::Error},
                  },
                  Phase::Other);
}

// Done, Error and any unknown word all count as finished, so an unrecognised phase stops the
// polling.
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
