#pragma once

#include "accounts/records/AccountDemandSessionView.h"
#include "accounts/service/AccountsPresentation.h"

#include <QList>
#include <QString>

#include <optional>

namespace ombrix {

// What one session row of an agent page shows and offers, read from the session as the page lists it.
struct NativeSessionReading {
    // One entry of the session's action menu, in the menu's order.
    struct Item {
        enum class Action { moveTo, interrupt, stop, divider, setPriority, clearPriority };
        Action action = Action::divider;
        QString text;
        QString target; // moveTo: the account's id, sent unmasked

        friend bool operator==(const Item&, const Item&) = default;
    };

    QString key;
    QString name;
    bool running = false;
    bool priority = false;
    bool external = false; // not launched by this application: no control
    QString accountLine;
    std::optional<double> share; // the meter's value, unclamped
    QString percent;             // the share as a percentage, held at 100 %
    QString shareLabel;          // the meter's accessibility label
    QString tooltip;             // the whole row's
    bool controllable = false;   // only then the action menu stands on the row
    QString unavailable;         // what stands where the menu would: "Control unavailable" or "Idle"
    QString menuTooltip;
    QList<Item> items;

    // The tooltips of the row's marks.
    QString runningLabel;
    QString priorityLabel;
    QString externalLabel;
    QString unknownShareLabel;

    static NativeSessionReading of(const AccountsPresentation& presentation, const AccountDemandSessionView& session,
                                   const std::optional<QString>& priorityProject);

    friend bool operator==(const NativeSessionReading&, const NativeSessionReading&) = default;
};

} // namespace ombrix
