/*
 * Stamps a close caused by a press near the item, and measures the next activation against that
 * stamp.
 */
#include "platform/StatusReopenGuard.h"

namespace ombrix {

void StatusReopenGuard::closedByPress(const QPointF& at, const QRectF& item) {
    const QRectF reach = item.normalized().adjusted(-kReach, -kReach, kReach, kReach);
    if (reach.contains(at))
        m_closed = m_clock();
}

bool StatusReopenGuard::mayOpen() {
    // The exchange spends the stamp, so at most the first activation after a close can be refused.
    const std::optional<std::chrono::steady_clock::time_point> closed = std::exchange(m_closed, std::nullopt);
    return !closed || m_clock() - *closed > kClick;
}

} // namespace ombrix
