#include "app/BrainChild.h"

#include <cerrno>
#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

namespace ombrix {

namespace {

int statusOf(int raw) {
    if (WIFEXITED(raw))
        return WEXITSTATUS(raw);
    if (WIFSIGNALED(raw))
        return WTERMSIG(raw);
    return raw;
}

} // namespace

std::shared_ptr<BrainChild> BrainChild::spawn(const QString& program, const QStringList& arguments,
                                              const QMap<QString, QString>& environment,
                                              const std::optional<QString>& directory, const Streams& streams,
                                              int* error) {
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

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, streams.input, 0);
    posix_spawn_file_actions_adddup2(&actions, streams.output, 1);
    posix_spawn_file_actions_adddup2(&actions, streams.error, 2);
    QByteArray workingDirectory;
    if (directory) {
        workingDirectory = directory->toLocal8Bit();
        posix_spawn_file_actions_addchdir_np(&actions, workingDirectory.constData());
    }

    // The application ignores SIGPIPE and may block signals on its threads; the child starts with the defaults.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigset_t mask;
    sigemptyset(&mask);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &mask);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    pid_t pid = 0;
    const int result = posix_spawn(&pid, path.constData(), &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (result != 0) {
        if (error)
            *error = result;
        return nullptr;
    }
    return std::shared_ptr<BrainChild>(new BrainChild(pid));
}

bool BrainChild::reapLocked(bool block) {
    if (m_status)
        return true;
    int raw = 0;
    pid_t reaped;
    do
        reaped = ::waitpid(m_pid, &raw, block ? 0 : WNOHANG);
    while (reaped < 0 && errno == EINTR);
    if (reaped == m_pid) {
        m_status = statusOf(raw);
        return true;
    }
    if (reaped < 0) {
        // Nobody else reaps our children; a lost child is treated as ended rather than waited for forever.
        m_status = -1;
        return true;
    }
    return false;
}

bool BrainChild::isRunning() {
    std::lock_guard locker(m_lock);
    return !reapLocked(false);
}

std::optional<int> BrainChild::status() {
    std::lock_guard locker(m_lock);
    reapLocked(false);
    return m_status;
}

int BrainChild::waitForExit() {
    // Wait without reaping and without the lock, so other threads can still ask whether the child runs.
    siginfo_t info{};
    while (::waitid(P_PID, id_t(m_pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {}
    std::lock_guard locker(m_lock);
    reapLocked(true);
    return *m_status;
}

void BrainChild::signal(int number) {
    std::lock_guard locker(m_lock);
    if (!reapLocked(false))
        ::kill(m_pid, number);
}

} // namespace ombrix
