#pragma once

#include "accounts/window/ui/NativeAccountsSlots.h"

namespace ombrix {

// The accounts window's plug points that the moves and the secondary screens fill: the secondary routes' page,
// the list of moves above the page, and the resume panel as the window's sheet.
class NativeMoveSlots {
public:
    NativeMoveSlots() = delete;
    static void fill(NativeAccountsSlots& views);
};

} // namespace ombrix
