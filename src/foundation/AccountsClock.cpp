#include "foundation/AccountsClock.h"

#include <QTimer>

#include <qcoro/qcorosignal.h>

namespace ombrix {
namespace {

class TimerClock final : public AccountsClock {
public:
    QCoro::Task<bool> sleep(std::chrono::milliseconds delay, CancelToken cancel) override {
        if (cancel.isCancelled())
            co_return false;
        // The wait is on a signal of our own: awaiting the timer's private timeout signal is unsound.
        CancelSignal wake;
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, &wake, [&wake] { emit wake.cancelled(); });
        bool cancelled = false;
        // The cancel ends the wait through the timer too, so the coroutine always resumes from the event loop and
        // never inside the code that turned the token.
        cancel.onCancel(&wake, [&] {
            cancelled = true;
            timer.start(0);
        });
        timer.start(delay);
        co_await qCoro(&wake, &CancelSignal::cancelled);
        co_return !cancelled;
    }
};

} // namespace

std::shared_ptr<AccountsClock> AccountsClock::system() {
    static const auto clock = std::make_shared<TimerClock>();
    return clock;
}

} // namespace ombrix
