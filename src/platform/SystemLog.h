#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

namespace ombrix {

// The system log: each line goes to syslog(3) as given and, the same, to standard error.
class SystemLog {
public:
    using Sink = std::function<void(const QString&)>;

    static void write(const QString& line);
    // Tests read what would have been logged; an empty sink restores the system log.
    static void setSink(Sink sink);
    // Qt's own messages go to standard error the same way, never waiting for it, instead of through Qt's writer,
    // which waits.
    static void takeQtMessages();

    // Lines written to a descriptor without ever waiting for its reader: standard error may be a pipe that nobody
    // drains or a terminal stopped with Ctrl-S, and a log must not stop the program. A line that does not fit is
    // dropped, and the next line that fits is preceded by one that says how many were. Not thread-safe.
    class Stream {
    public:
        // Writes to `fd`, which it does not own; a pipe or a terminal is opened again of its own in non-blocking mode,
        // so that the mode is not forced on the other programs that share it.
        explicit Stream(int fd);
        ~Stream();
        Stream(const Stream&) = delete;
        Stream& operator=(const Stream&) = delete;

        // `line` without its newline.
        void write(const QByteArray& line);
        // Lines dropped since the last one written.
        qint64 dropped() const { return m_dropped; }

    private:
        // Writes what it can of `bytes` at once; answers how many bytes went, or -1 when the descriptor failed.
        qint64 writeSome(const char* bytes, qint64 size);
        // Writes all of `bytes` or, when none of it fits, nothing; a part that went keeps the rest pending.
        bool put(const QByteArray& bytes);

        int m_fd = -1;
        bool m_owned = false;
        bool m_socket = false;
        QByteArray m_pending; // the end of a line cut by a full pipe, written before anything else
        qint64 m_dropped = 0;
    };
};

} // namespace ombrix
