#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>
#include <optional>

#include <sys/types.h>

namespace ombrix {

// One spawned child process. The status is read once, by whichever thread reaps the child first; signals are only
// sent before that, so a process id that the system has handed to another process is never signalled.
class BrainChild {
public:
    struct Streams {
        int input = -1; // descriptors the child gets as 0, 1 and 2
        int output = -1;
        int error = -1;
    };

    // Starts `program` with exactly these arguments and environment; fails with the system's error number.
    static std::shared_ptr<BrainChild> spawn(const QString& program, const QStringList& arguments,
                                             const QMap<QString, QString>& environment,
                                             const std::optional<QString>& directory, const Streams& streams,
                                             int* error);

    pid_t pid() const { return m_pid; }
    bool isRunning();
    // Blocks until the child has ended; answers its termination status.
    int waitForExit();
    // The exit code, or the number of the signal that ended the child; absent while it runs.
    std::optional<int> status();
    void signal(int number);

private:
    explicit BrainChild(pid_t pid) : m_pid(pid) {}
    bool reapLocked(bool block);

    const pid_t m_pid;
    std::mutex m_lock;
    std::optional<int> m_status;
};

} // namespace ombrix
