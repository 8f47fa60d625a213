#pragma once

#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <memory>
#include <optional>

#include <sys/types.h>

class QSocketNotifier;
class QTimer;

namespace ombrix {

// One spawned child process, watched on the event loop of the thread that spawned it. Its end is noticed through a
// process descriptor that becomes readable when the child ends, so nothing polls while it runs. The status is read
// once; signals are only sent before that, so a process id that the system has handed to another process is never
// signalled.
class BrainChild : public QObject {
    Q_OBJECT
public:
    struct Streams {
        int input = -1; // descriptors the child gets as 0, 1 and 2
        int output = -1;
        int error = -1;
    };

    // Whether the child stays in the application's session, with its terminal, or leads a session of its own,
    // without a terminal: an interactive shell takes the terminal's keys for its own group and never gives them back.
    enum class Session { shared, own };

    // Starts `program` with exactly these arguments and environment; fails with the system's error number. The
    // child holds the three streams and nothing else of ours: every other descriptor is closed in it, inherited
    // ones without close-on-exec included.
    static std::shared_ptr<BrainChild> spawn(const QString& program, const QStringList& arguments,
                                             const QMap<QString, QString>& environment,
                                             const std::optional<QString>& directory, const Streams& streams,
                                             int* error, Session session = Session::shared);
    ~BrainChild() override;

    pid_t pid() const { return m_pid; }
    // Reaps the child if it has ended; never blocks.
    bool isRunning();
    // The exit code, or the number of the signal that ended the child; absent while it runs.
    std::optional<int> status();
    void signal(int number);
    // Resumes once the child has ended, with its status.
    QCoro::Task<int> exited();

signals:
    // Once, on the event loop, after the child has ended and been reaped.
    void ended(int status);

private:
    BrainChild(pid_t pid, int processDescriptor);
    void reap();
    void check();

    const pid_t m_pid;
    int m_processDescriptor = -1;
    QSocketNotifier* m_endWatch = nullptr;
    QTimer* m_endPoll = nullptr;
    std::optional<int> m_status;
    bool m_told = false;
};

} // namespace ombrix
