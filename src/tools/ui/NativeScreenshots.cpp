#include "tools/ui/NativeScreenshots.h"

#include "foundation/NativeFlowError.h"

namespace ombrix::NativeScreenshots {

void run(const QString&, const QString&, const std::optional<QString>&) {
    throw NativeFlowError(QStringLiteral("The screenshot renderer is not part of this build yet."));
}

} // namespace ombrix::NativeScreenshots
