#include "platform/QuitSignals.h"

#include <QSocketNotifier>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace ombrix {

namespace {

// SIGHUP comes when the terminal that started the program closes, SIGQUIT with Ctrl-\ in it: quits like the others,
// so that the engine is stopped too instead of being left to init. (A shell ignores SIGQUIT in what it starts in the
// background; a handler of our own takes it back.)
constexpr std::array kSignals{SIGTERM, SIGINT, SIGHUP, SIGQUIT};

std::atomic<int> g_write{-1};
struct sigaction g_previous[std::size(kSignals)];

extern "C" void onQuitSignal(int number) {
    const int saved = errno;
    const int fd = g_write.load(std::memory_order_relaxed);
    if (fd >= 0) {
        const unsigned char byte = static_cast<unsigned char>(number);
        // A full pipe already holds a request: losing this one changes nothing.
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = saved;
}

} // namespace

QuitSignals::QuitSignals(QObject* parent) : QObject(parent) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    m_read = ends[0];
    m_write = ends[1];
    g_write.store(m_write);
    m_notifier = std::make_unique<QSocketNotifier>(m_read, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &QuitSignals::drain);
    struct sigaction action {};
    action.sa_handler = &onQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < kSignals.size(); ++i)
        ::sigaction(kSignals[i], &action, &g_previous[i]);
}

QuitSignals::~QuitSignals() {
    if (m_read < 0)
        return;
    for (std::size_t i = 0; i < kSignals.size(); ++i)
        ::sigaction(kSignals[i], &g_previous[i], nullptr);
    g_write.store(-1);
    m_notifier.reset();
    ::close(m_read);
    ::close(m_write);
}

void QuitSignals::drain() {
    unsigned char bytes[64];
    ssize_t count = 0;
    while ((count = ::read(m_read, bytes, sizeof bytes)) > 0) {
        for (ssize_t i = 0; i < count; ++i)
            emit requested(bytes[i]);
    }
}

} // namespace ombrix
