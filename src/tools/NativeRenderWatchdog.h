#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace ombrix {

// Ends the process with status 1, writing nothing: the screenshot run took longer than its budget.
[[noreturn]] void nativeRenderBudgetExceeded();

// The screenshot run's time limit. A render keeps the main thread inside its own event loop, where quitting the
// outer loop would not stop it, so the limit is kept by a thread of its own that sleeps on a condition variable and,
// unless cancelled first, calls `fire` once the budget is spent. Cancelling (or destroying) wakes it and waits for
// it to end, which is at once.
class NativeRenderWatchdog {
public:
    static constexpr std::chrono::seconds kBudget{60};
    // A pass's budget: `kBudget`, or the whole number of seconds OMBRIX_SHOT_BUDGET names (a test's run on a machine
    // too busy to draw a pass in a minute sets it).
    static std::chrono::seconds budget();

    explicit NativeRenderWatchdog(std::chrono::milliseconds budget = kBudget,
                                  void (*fire)() = &nativeRenderBudgetExceeded);
    ~NativeRenderWatchdog();
    NativeRenderWatchdog(const NativeRenderWatchdog&) = delete;
    NativeRenderWatchdog& operator=(const NativeRenderWatchdog&) = delete;

    void cancel();

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_cancelled = false;
    std::thread m_thread;
};

} // namespace ombrix
