#include "accounts/records/AccountView.h"

namespace ombrix {

const AccountWindowView* AccountView::boundWindow() const {
    if (!binding)
        return nullptr;
    for (const auto& counter : counters) {
        if (counter.id != binding->counter)
            continue;
        for (const auto& window : counter.windows)
            if (window.name == binding->window)
                return &window;
        return nullptr;
    }
    return nullptr;
}

} // namespace ombrix
