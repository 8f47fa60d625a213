#include "app/BrainChild.h"

#include <QSocketNotifier>
#include <QTimer>

#include <QCoroSignal>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace ombrix {

namespace {

// Only where the system offers no process descriptors: how often an end is looked for instead.
constexpr int kEndPollMs = 100;

int statusOf(int raw) {
    if (WIFEXITED(raw))
        return WEXITSTATUS(raw);
    if (WIFSIGNALED(raw))
        return WTERMSIG(raw);
    return raw;
}

int openProcessDescriptor(pid_t pid) {
#ifdef SYS_pidfd_open
    return int(::syscall(SYS_pidfd_open, pid, 0));
#else
    Q_UNUSED(pid);
    errno = ENOSYS;
    return -1;
#endif
}

} // namespace

std::shared_ptr<BrainChild> BrainChild::spawn(const QString& program, const QStringList& arguments,
                                              const QMap<QString, QString>& environment,
                                              const std::optional<QString>& directory, const Streams& streams,
                                              int* error, Session session) {
    std::vector<QByteArray> storage;
    const QByteArray path = program.toLocal8Bit();
    storage.push_back(path);
    for (const auto& argument : arguments)
        storage.push_back(argument.toLocal8Bit());
    std::vector<char*> argv;
    for (auto& item : storage)
        argv.push_back(item.data());
    argv.push_back(nullptr);

    std::vector<QByteArray> envStorage;
    for (auto it = environment.cbegin(); it != environment.cend(); ++it)
        envStorage.push_back((it.key() + QLatin1Char('=') + it.value()).toLocal8Bit());
    std::vector<char*> envp;
    for (auto& item : envStorage)
        envp.push_back(item.data());
    envp.push_back(nullptr);

    // A stream that sits on 0, 1 or 2 itself (the application was started with one of them closed) would be
    // overwritten by another stream's move into place, or keep its close-on-exec flag: lift it above 2 first.
    std::vector<int> lifted;
    const auto above = [&lifted](int fd) {
        if (fd > STDERR_FILENO)
            return fd;
        const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
        if (copy < 0)
            return fd;
        lifted.push_back(copy);
        return copy;
    };
    const int input = above(streams.input);
    const int output = above(streams.output);
    const int errors = above(streams.error);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errors, STDERR_FILENO);
    // Whatever else the application holds, inherited descriptors without close-on-exec included, stays here.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    QByteArray workingDirectory;
    if (directory) {
        workingDirectory = directory->toLocal8Bit();
        posix_spawn_file_actions_addchdir_np(&actions, workingDirectory.constData());
    }

    // The application may ignore SIGPIPE or block signals; the child starts with the defaults.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigset_t mask;
    sigemptyset(&mask);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &mask);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK |
                                              (session == Session::own ? POSIX_SPAWN_SETSID : 0));

    pid_t pid = 0;
    const int result = posix_spawn(&pid, path.constData(), &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    for (const int fd : lifted)
        ::close(fd);
    if (result != 0) {
        if (error)
            *error = result;
        return nullptr;
    }
    // Its last holder may let go of it inside its own end signal: it is deleted once the event loop is back.
    return std::shared_ptr<BrainChild>(new BrainChild(pid, openProcessDescriptor(pid)),
                                       [](BrainChild* child) { child->deleteLater(); });
}

BrainChild::BrainChild(pid_t pid, int processDescriptor) : m_pid(pid), m_processDescriptor(processDescriptor) {
    if (m_processDescriptor >= 0) {
        m_endWatch = new QSocketNotifier(m_processDescriptor, QSocketNotifier::Read, this);
        connect(m_endWatch, &QSocketNotifier::activated, this, &BrainChild::check);
    } else {
        m_endPoll = new QTimer(this);
        m_endPoll->setInterval(kEndPollMs);
        connect(m_endPoll, &QTimer::timeout, this, &BrainChild::check);
        m_endPoll->start();
    }
}

BrainChild::~BrainChild() {
    if (m_processDescriptor >= 0)
        ::close(m_processDescriptor);
}

void BrainChild::reap() {
    if (m_status)
        return;
    int raw = 0;
    pid_t reaped;
    do
        reaped = ::waitpid(m_pid, &raw, WNOHANG);
    while (reaped < 0 && errno == EINTR);
    if (reaped == m_pid)
        m_status = statusOf(raw);
    else if (reaped < 0)
        m_status = -1; // nobody else reaps our children; a lost child counts as ended, not as running forever
}

void BrainChild::check() {
    reap();
    if (!m_status || m_told)
        return;
    m_told = true;
    if (m_endWatch)
        m_endWatch->setEnabled(false);
    if (m_endPoll)
        m_endPoll->stop();
    emit ended(*m_status);
}

bool BrainChild::isRunning() {
    reap();
    return !m_status;
}

std::optional<int> BrainChild::status() {
    reap();
    return m_status;
}

void BrainChild::signal(int number) {
    if (isRunning())
        ::kill(m_pid, number);
}

QCoro::Task<int> BrainChild::exited() {
    if (m_told)
        co_return *m_status;
    // Reaped already by a question, but not yet told: the descriptor is readable, so the signal comes next.
    co_return co_await qCoro(this, &BrainChild::ended);
}

} // namespace ombrix
