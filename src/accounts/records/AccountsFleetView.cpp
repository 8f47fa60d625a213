/*
 * Maps a fleet machine's status and a fleet session's state from their reported words to enums,
 * and filters sessions by machine. Both mappings call wordIn with a fixed word table and pass
 * Other as the default value.
 */
#include "accounts/records/AccountsFleetView.h"

#include "accounts/records/WordTable.h"

namespace ombrix {

// Each of the five listed words maps to its own status; Other is the value passed for the
// remaining case.
AccountsFleetMachineView::Status AccountsFleetMachineView::statusWord() const {
    return wordIn(status,
                  {
                      {QLatin1String("online"), Status::Online},
                      {QLatin1String("offline"), Status::Offline},
                      {QLatin1String("cached"), Status::Cached},
                      {QLatin1String("refused"), Status::Refused},
                      {QLatin1String("unreadable"), Status::Unreadable},
                  },
                  Status::Other);
}

AccountsFleetSessionView::State AccountsFleetSessionView::stateWord() const {
    return wordIn(state,
                  {
                      {QLatin1String("open"), State::Open},
                      {QLatin1String("detached"), State::Detached},
                      {QLatin1String("running"), State::Running},
                      {QLatin1String("app"), State::App},
                      {QLatin1String("stopped"), State::Stopped},
                  },
                  State::Other);
}

// Matching is exact and case-sensitive on the machine name. The found sessions keep the order of
// sessions, and no match gives an empty list.
QList<AccountsFleetSessionView> AccountsFleetView::sessionsOn(const QString& machineName) const {
    QList<AccountsFleetSessionView> found;
    for (const auto& session : sessions)
        if (session.machine == machineName)
            found.push_back(session);
    return found;
}

} // namespace ombrix
