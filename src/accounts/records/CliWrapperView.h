#pragma once

#include "foundation/RecordCodec.h"

namespace ombrix {

// The state and path of the terminal command that the engine installs for the application.
struct CliWrapperView {
    QString state;
    QString path;
    OMBRIX_RECORD(CliWrapperView, state, path)
};

} // namespace ombrix
