#pragma once

#include "accounts/records/SessionRef.h"

namespace ombrix {

// A span of one session's activity attributed to an account; carried, never acted on.
struct AccountSpanView {
    SessionRef session;
    std::optional<QString> origin;
    double from = 0;
    double to = 0;
    double turns = 0;
    double tokens = 0;
    QString evidence;
    bool conflict = false;
    OMBRIX_RECORD(AccountSpanView, session, origin, from, to, turns, tokens, evidence, conflict)
};

} // namespace ombrix
