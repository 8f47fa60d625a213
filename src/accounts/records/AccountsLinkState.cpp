/*
 * Reads the link state's phase word into an enum and starts a link from its reply through the
 * shared flow start, with its own refusal text.
 */
#include "accounts/records/AccountsLinkState.h"

#include "accounts/records/WordTable.h"

namespace ombrix {

AccountsLinkState::Phase AccountsLinkState::phaseWord() const {
    // Example: "Linking" with a capital letter reads as Other.
    return wordIn(phase,
                  {
                      {QLatin1String("starting"), Phase::Starting},
                      {QLatin1String("offering"), Phase::Offering},
                      {QLatin1String("linking"), Phase::Linking},
                      {QLatin1String("done"), Phase::Done},
                      {QLatin1String("error"), Phase::Error},
                      {QLatin1String("stopped"), Phase::Stopped},
                  },
                  Phase::Other);
}

bool AccountsLinkState::isPending() const {
    switch (phaseWord()) {
    case Phase::Starting:
    case Phase::Offering:
    case Phase::Linking:
        return true;
    // Done, Error, Stopped and Other all count as ended.
    default:
        return false;
    }
}

std::variant<AccountsFlowStart<AccountsLinkState>, NativeFlowError> AccountsLinkReply::start() const {
    return accountsFlowStart(*this, QStringLiteral("Link refused"));
}

} // namespace ombrix
