#include "accounts/records/AccountsFleetView.h"

namespace ombrix {

AccountsFleetMachineView::Status AccountsFleetMachineView::statusWord() const {
    if (status == QLatin1String("online"))
        return Status::Online;
    if (status == QLatin1String("offline"))
        return Status::Offline;
    if (status == QLatin1String("cached"))
        return Status::Cached;
    if (status == QLatin1String("refused"))
        return Status::Refused;
    if (status == QLatin1String("unreadable"))
        return Status::Unreadable;
    return Status::Other;
}

AccountsFleetSessionView::State AccountsFleetSessionView::stateWord() const {
    if (state == QLatin1String("open"))
        return State::Open;
    if (state == QLatin1String("detached"))
        return State::Detached;
    if (state == QLatin1String("running"))
        return State::Running;
    if (state == QLatin1String("app"))
        return State::App;
    if (state == QLatin1String("stopped"))
        return State::Stopped;
    return State::Other;
}

QList<AccountsFleetSessionView> AccountsFleetView::sessionsOn(const QString& machineName) const {
    QList<AccountsFleetSessionView> found;
    for (const auto& session : sessions)
        if (session.machine == machineName)
            found.push_back(session);
    return found;
}

} // namespace ombrix
