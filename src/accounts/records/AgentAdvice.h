#pragma once

#include "accounts/records/AccountDemandSessionView.h"
#include "accounts/records/AccountsWording.h"
#include "foundation/RecordCodec.h"

namespace ombrix {

// The account that a "move" advice moves its session to.
struct AgentAdviceDestination {
    QString rowId;
    QString label;
    double remainingShare = 0;
    OMBRIX_RECORD(AgentAdviceDestination, rowId, label, remainingShare)
};

// The accounts service's suggestion for one agent kind: move a session or interrupt its turn.
struct AgentAdvice {
    QString kind;
    QString verb;
    QString rowId;
    qint64 holder = 0;
    QString name;
    QString cwd;
    QString sessionId;
    double share = 0;
    std::optional<AgentAdviceDestination> destination;
    std::optional<double> wallBefore;
    std::optional<double> wallAfter;
    OMBRIX_RECORD(AgentAdvice, kind, verb, rowId, holder, name, cwd, sessionId, share, destination, wallBefore,
                  wallAfter)

    // Carrying the advice out moves its session when it is a move with a destination; anything else interrupts.
    bool movesSession() const { return verb == u"move" && destination.has_value(); }

    // The demand session that the advice is offered for, as an index into the kind's demand list, or nothing when
    // no suggestion is offered. Only the first session whose control names the advice's holder, rowId and name is
    // considered.
    std::optional<qsizetype> pairedSession(const QList<AccountDemandSessionView>& demand,
                                           const std::optional<QString>& priorityProject) const;

    // The suggestion's wording: "Move <folder> to <destination>" or "Interrupt the current turn in <folder>".
    QString title(const AccountsWording& wording) const;

    // What following the advice gains, as a reading; shown only while the glance's reading is recent.
    struct Gain {
        enum class Kind { None, Time, Headroom };
        Kind kind = Kind::None;
        double from = 0;     // Time: the limit now
        double until = 0;    // Time: the limit afterwards
        double headroom = 0; // Headroom: the destination's free share
        friend bool operator==(const Gain&, const Gain&) = default;
    };
    Gain gain(double glanceAt, double now) const;
    // The gain line under the suggestion, or nothing.
    std::optional<QString> gainLine(double glanceAt, double now, const AccountsWording& wording) const;
    // The tower menu entry's detail: "+" and the time gained; the headroom never becomes a detail.
    std::optional<QString> gainDetail(double glanceAt, double now, const AccountsWording& wording) const;
};

} // namespace ombrix
