#include "tools/ui/NativeScreenshots.h"

#include "foundation/NativeFlowError.h"

namespace ombrix::NativeScreenshots {

void run(const QString&, const QString&, const std::optional<QString>&) {
    throw NativeFlowError(QStringLiteral("The screenshot renderer is not part of this build yet."));
}

void drawToasts(bool, const QString&, bool, const QString&) {
    throw NativeFlowError(QStringLiteral("Toast rendering failed"));
}

} // namespace ombrix::NativeScreenshots
