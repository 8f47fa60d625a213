#pragma once

#include "accounts/window/ui/NativeAccountsSlots.h"

#include <QList>

namespace ombrix {

// Fills the places of the accounts window that its own screens take: the account page, the settings page, the rename
// sheet and the usage details. `waitAlerts` are the wait-alert minutes the engine accepts, in the order offered.
void fillWindowViews(NativeAccountsSlots& views, QList<int> waitAlerts);

} // namespace ombrix
