#pragma once

#include "foundation/RecordCodec.h"

namespace ombrix {

// A reference to one agent session: a span's session and a move plan's conversation.
struct SessionRef {
    QString src;
    QString sid;
    OMBRIX_RECORD(SessionRef, src, sid)
};

} // namespace ombrix
