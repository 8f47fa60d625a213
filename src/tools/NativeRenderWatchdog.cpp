/*
 * Keeps the screenshot run's time limit: the constructor starts a thread that waits out the budget
 * unless `cancel` sets the flag first, and `cancel`, also run by the destructor, wakes that thread
 * and joins it.
 */
#include "tools/NativeRenderWatchdog.h"

#include <QtGlobal>

#include <unistd.h>

namespace ombrix {

void nativeRenderBudgetExceeded() { ::_exit(1); }

std::chrono::seconds NativeRenderWatchdog::budget() {
    bool read = false;
    const int seconds = qEnvironmentVariableIntValue("OMBRIX_SHOT_BUDGET", &read);
    // A variable that is missing, not a number, zero or negative falls back to kBudget;
    // OMBRIX_SHOT_BUDGET=90 gives 90 seconds.
    return read && seconds > 0 ? std::chrono::seconds(seconds) : kBudget;
}

NativeRenderWatchdog::NativeRenderWatchdog(std::chrono::milliseconds budget, void (*fire)()) {
    m_thread = std::thread([this, budget, fire] {
        std::unique_lock lock(m_mutex);
        // The predicate also covers spurious wakes and a cancel that lands before the wait begins.
        if (!m_wake.wait_for(lock, budget, [this] { return m_cancelled; }))
            fire();
    });
}

NativeRenderWatchdog::~NativeRenderWatchdog() { cancel(); }

void NativeRenderWatchdog::cancel() {
    {
        std::lock_guard lock(m_mutex);
        m_cancelled = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

} // namespace ombrix
