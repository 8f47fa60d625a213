#include "accounts/service/AccountsClock.h"

#include <QObject>
#include <QTimer>

#include <qcoro/qcorosignal.h>

namespace ombrix {
namespace {

class TimerClock final : public AccountsClock {
public:
    QCoro::Task<bool> sleep(std::chrono::milliseconds delay, CancelToken cancel) override {
        if (cancel.isCancelled())
            co_return false;
        QTimer wake;
        wake.setSingleShot(true);
        bool cancelled = false;
        QObject link;
        // The cancel ends the wait through the timer too, so the coroutine always resumes from the event loop and
        // never inside the code that turned the token.
        cancel.onCancel(&link, [&] {
            cancelled = true;
            wake.start(0);
        });
        if (!cancelled)
            wake.start(delay);
        co_await qCoro(&wake, &QTimer::timeout);
        co_return !cancelled;
    }
};

} // namespace

std::shared_ptr<AccountsClock> AccountsClock::system() {
    static const auto clock = std::make_shared<TimerClock>();
    return clock;
}

} // namespace ombrix
