/*
 * Maps a readiness need's word to its enum by exact match, with Other for any word outside the
 * five listed, an empty one included.
 */
#include "accounts/records/AccountsReadyView.h"

#include "accounts/records/WordTable.h"

namespace ombrix {

AccountsReadyNeed::Need AccountsReadyNeed::needWord() const {
    return wordIn(need,
                  {
                      {QLatin1String("daemon"), Need::Daemon},
                      {QLatin1String("git"), Need::Git},
                      {QLatin1String("cli"), Need::Cli},
                      {QLatin1String("account"), Need::Account},
                      {QLatin1String("link"), Need::Link},
                  },
                  Need::Other);
}

} // namespace ombrix
