#pragma once

class QDBusConnection;

namespace ombrix {

// A bus connection that goes on reading after a call of any size the bus carries. The bus library stops reading a
// connection while the messages it has read and not yet let go of reach a bound (63 MiB by default), and Qt lets go
// of a message on the thread of the object it calls, from where the reading cannot be started again: one call of
// that size to the connection's name would leave it deaf for good, its objects unanswered and the replies to its own
// calls unread.
class BusReading {
public:
    // Lets `connection` hold several of the largest messages the bus carries. Raised while its reading runs, before
    // anyone can call it, so that the bus library has no reading to start again from this thread.
    static void goOnAfterHugeCalls(const QDBusConnection& connection);
};

} // namespace ombrix
