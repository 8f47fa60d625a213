#pragma once

#include "foundation/AccountsClock.h"

#include <QList>
#include <QObject>

#include <algorithm>
#include <coroutine>
#include <memory>

namespace ombrix::test {

// A clock that moves only when the test says so. Waits end in the order of their deadlines, each at its own moment,
// so a wait that a woken task starts at once is measured from that moment.
class ManualAccountsClock final : public AccountsClock {
public:
    QCoro::Task<bool> sleep(std::chrono::milliseconds delay, CancelToken cancel) override {
        if (cancel.isCancelled())
            co_return false;
        auto sleeper = std::make_shared<Sleeper>();
        sleeper->deadline = m_now + delay;
        m_sleepers.append(sleeper);
        QObject link;
        cancel.onCancel(&link, [this, sleeper] { wake(sleeper, false); });
        // The awaiter holds a plain pointer: the frame's own `sleeper` keeps it alive.
        const bool elapsed = co_await Wait{sleeper.get()};
        co_return elapsed;
    }

    // Moves the clock on, ending every wait whose deadline is reached on the way.
    void advance(std::chrono::milliseconds by) {
        const auto until = m_now + by;
        for (;;) {
            auto next = std::min_element(m_sleepers.begin(), m_sleepers.end(),
                                         [](const auto& a, const auto& b) { return a->deadline < b->deadline; });
            if (next == m_sleepers.end() || (*next)->deadline > until)
                break;
            const auto sleeper = *next; // wake takes it out of the list
            m_now = sleeper->deadline;
            wake(sleeper, true);
        }
        m_now = until;
    }

    std::chrono::milliseconds now() const { return m_now; }
    // Waits not yet ended.
    qsizetype pending() const { return m_sleepers.size(); }

private:
    struct Sleeper {
        std::chrono::milliseconds deadline{0};
        bool done = false;
        bool elapsed = false;
        std::coroutine_handle<> waiter;
    };

    struct Wait {
        Sleeper* sleeper;
        bool await_ready() const noexcept { return sleeper->done; }
        void await_suspend(std::coroutine_handle<> handle) noexcept { sleeper->waiter = handle; }
        bool await_resume() const noexcept { return sleeper->elapsed; }
    };

    void wake(std::shared_ptr<Sleeper> sleeper, bool elapsed) {
        if (sleeper->done)
            return;
        sleeper->done = true;
        sleeper->elapsed = elapsed;
        m_sleepers.removeOne(sleeper);
        if (auto waiter = std::exchange(sleeper->waiter, {}))
            waiter.resume();
    }

    std::chrono::milliseconds m_now{0};
    QList<std::shared_ptr<Sleeper>> m_sleepers;
};

} // namespace ombrix::test
