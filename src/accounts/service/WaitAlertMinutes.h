#pragma once

#include <QList>

namespace ombrix {

// The wait-alert minutes the engine accepts, in the order the settings offer them.
inline const QList<int> kWaitAlertMinutes = {0, 2, 5, 15};

} // namespace ombrix
