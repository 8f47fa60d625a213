#pragma once

#include "foundation/RecordCodec.h"
#include "watch/AgentsFrame.h"
#include "watch/WaitingFrame.h"

namespace ombrix {

// The contents of "machine.json": one computer's agents report and waiting report, as the engine's "agents" and
// "waiting" frames carry them, for the tower's renders. Both keys are required; other keys are ignored.
struct NativeMachine {
    AgentsFrame agents;
    WaitingFrame waiting;
    OMBRIX_RECORD(NativeMachine, agents, waiting)
};

} // namespace ombrix
