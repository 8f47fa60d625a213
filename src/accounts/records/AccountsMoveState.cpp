/*
 * Turns the move records' state words into enums and turns the start reply into a started move or
 * a refusal. The word readers take an exact-match table and a fallback, so an unrecognised outcome
 * reads as Other and an unrecognised phase as Ended.
 */
#include "accounts/records/AccountsMoveState.h"

#include "accounts/records/WordTable.h"

namespace ombrix {

AccountsMoveResult::Outcome AccountsMoveResult::outcomeWord() const {
    return wordIn(outcome,
                  {
                      {QLatin1String("moved"), Outcome::Moved},
                      {QLatin1String("back"), Outcome::Back},
                      {QLatin1String("ordered"), Outcome::Ordered},
                      {QLatin1String("handed"), Outcome::Handed},
                      {QLatin1String("stopped"), Outcome::Stopped},
                  },
                  Outcome::Other);
}

// Only two words are listed, so any other, including an empty phase, falls to Ended.
AccountsMoveState::Phase AccountsMoveState::phaseWord() const {
    return wordIn(phase,
                  {
                      {QLatin1String("running"), Phase::Running},
                      {QLatin1String("error"), Phase::Error},
                  },
                  Phase::Ended);
}

std::variant<AccountsFlowStart<AccountsMoveState>, NativeFlowError> AccountsMoveReply::start() const {
    return accountsFlowStart(*this, QStringLiteral("Move refused"));
}

} // namespace ombrix
