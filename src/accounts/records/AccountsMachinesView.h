#pragma once

#include "foundation/RecordCodec.h"

#include <QList>
#include <QString>

#include <optional>

namespace ombrix {

// One linked computer that can receive a conversation.
struct AccountsMachineView {
    QString name;   // sent as the `to` of a move when picked
    QString status; // only "online" can be picked; any other word reads as unavailable
    std::optional<double> seenAt;
    std::optional<bool> base;
    std::optional<QString> detail;
    OMBRIX_RECORD(AccountsMachineView, name, status, seenAt, base, detail)

    bool isOnline() const { return status == QLatin1String("online"); }
};

// The reply of the machines request.
struct AccountsMachinesView {
    QList<AccountsMachineView> machines;
    bool pulled = false;
    OMBRIX_RECORD(AccountsMachinesView, machines, pulled)
};

} // namespace ombrix
