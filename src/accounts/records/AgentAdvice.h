#pragma once

#include "accounts/records/RecordCodec.h"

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
};

} // namespace ombrix
