#pragma once

#include "foundation/CancelToken.h"

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>

namespace ombrix {

// The store's waits: the pause between two polls and the life of a notice. Tests give the store a clock that they
// move by hand.
class AccountsClock {
public:
    virtual ~AccountsClock() = default;

    // Ends on the main thread once `delay` has passed, answering true, or as soon as `cancel` is turned, answering
    // false. A token already turned answers false without waiting. While the application's event loop turns, a
    // cancel ends the wait from it, never inside the call that turned the token; once the loop is over (from
    // QCoreApplication::aboutToQuit on), inside that call, since nothing would end it later.
    virtual QCoro::Task<bool> sleep(std::chrono::milliseconds delay, CancelToken cancel) = 0;

    // Waits with the event loop's timers.
    static std::shared_ptr<AccountsClock> system();
};

} // namespace ombrix
