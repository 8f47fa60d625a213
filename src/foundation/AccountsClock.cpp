#include "foundation/AccountsClock.h"

#include <QCoreApplication>
#include <QTimer>

#include <coroutine>
#include <utility>

namespace ombrix {
namespace {

// Where a sleeping coroutine waits: whoever ends the wait resumes it, once and directly. A signal awaited through
// QCoro would resume it only from the event loop, which a wait cancelled once the loop is over never sees again: the
// coroutine would stay suspended, its frame and its caller's never freed.
//
// It lives in the waiting frame and cannot be copied: what is awaited is `wait()`, an awaiter that holds only its
// address. A compiler may await a copy of whatever the coroutine's promise hands back for an awaited lvalue (g++ 12
// does for QCoro's tasks); a copy of the state itself would take the handle that `end()` never sees.
class Wake {
public:
    Wake() = default;
    Wake(const Wake&) = delete;
    Wake& operator=(const Wake&) = delete;

    class Awaiter {
    public:
        explicit Awaiter(Wake& wake) : m_wake(&wake) {}
        bool await_ready() const noexcept { return m_wake->m_ended; }
        void await_suspend(std::coroutine_handle<> waiting) noexcept { m_wake->m_waiting = waiting; }
        void await_resume() const noexcept {}

    private:
        Wake* m_wake;
    };

    Awaiter wait() { return Awaiter(*this); }

    // The coroutine may end inside this call, and this object with it.
    void end() {
        if (std::exchange(m_ended, true))
            return;
        if (const std::coroutine_handle<> waiting = std::exchange(m_waiting, {}))
            waiting.resume();
    }

private:
    std::coroutine_handle<> m_waiting;
    bool m_ended = false;
};

class TimerClock final : public AccountsClock {
public:
    QCoro::Task<bool> sleep(std::chrono::milliseconds delay, CancelToken cancel) override {
        if (cancel.isCancelled())
            co_return false;
        // Every connection below ends with the wait, and with it whatever it had posted.
        QObject context;
        Wake wake;
        QTimer timer;
        timer.setSingleShot(true);
        bool cancelled = false;
        // Once the application's event loop is over, nothing would deliver a posted end.
        bool loopOver = false;
        // While the loop turns, the wait ends from it, never inside the code that turned the token nor inside the
        // timer's own signal.
        const auto later = [&context, &wake] {
            QMetaObject::invokeMethod(&context, [&wake] { wake.end(); }, Qt::QueuedConnection);
        };
        QObject::connect(&timer, &QTimer::timeout, &context, later);
        cancel.onCancel(&context, [&] {
            cancelled = true;
            if (loopOver)
                wake.end();
            else
                later();
        });
        // The owners of waits are deleted as the program quits, after the loop: from then on a cancel ends the wait
        // at once, and a cancel that came just before, whose end was posted, ends it now.
        if (QCoreApplication* application = QCoreApplication::instance())
            QObject::connect(application, &QCoreApplication::aboutToQuit, &context, [&] {
                loopOver = true;
                if (cancelled)
                    wake.end();
            });
        timer.start(delay);
        co_await wake.wait();
        co_return !cancelled;
    }
};

} // namespace

std::shared_ptr<AccountsClock> AccountsClock::system() {
    static const auto clock = std::make_shared<TimerClock>();
    return clock;
}

} // namespace ombrix
