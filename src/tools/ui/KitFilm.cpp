#include "tools/ui/KitFilm.h"

#include "foundation/NativeFlowError.h"

namespace ombrix::KitFilm {

bool run(const QString&) { throw NativeFlowError(QStringLiteral("The film checker is not part of this build yet.")); }

} // namespace ombrix::KitFilm
