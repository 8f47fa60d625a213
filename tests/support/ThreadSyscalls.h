#pragma once

#include <QDir>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <functional>
#include <future>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace ombrix::test {

// The machine's system-call numbering, which a filter checks before it reads a number.
#if defined(__x86_64__)
constexpr quint32 kAuditArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr quint32 kAuditArch = AUDIT_ARCH_AARCH64;
#endif

// Puts chosen system calls of one thread before the test, as the kernel makes them: each waits until the test's
// `decide` has answered whether it goes on or fails with an error number, the way a failing disk or a file shrunk by
// another program makes it fail; `decide` may also change the world first (shrink the file, stop the work). The code
// under test runs as it is: the kernel's seccomp user notifications hold the calls, and a thread of this helper
// answers them.
class ThreadSyscalls {
public:
    // One call held: its caller (a thread of this process, or a process that such a thread started) and arguments.
    struct Call {
        pid_t caller = 0;
        long number = 0;
        std::array<quint64, 6> arguments{};

        // Where the caller's descriptor `fd` leads, as /proc tells; empty when it leads nowhere.
        QString pathOf(quint64 fd) const {
            char target[4096];
            const QByteArray link = "/proc/" + QByteArray::number(caller) + "/fd/" + QByteArray::number(int(fd));
            const ssize_t length = ::readlink(link.constData(), target, sizeof target);
            return length > 0 ? QFile::decodeName(QByteArray(target, int(length))) : QString();
        }
        // Whether the caller is a thread of this process, whose pointer arguments can be read here as they are.
        bool ours() const { return QFile::exists("/proc/self/task/" + QString::number(caller)); }
        // The text a pointer argument of a thread of this process points at.
        QByteArray text(int index) const {
            return ours() ? QByteArray(reinterpret_cast<const char*>(arguments[size_t(index)])) : QByteArray();
        }
        // The path a call such as unlinkat names: the folder of its descriptor argument, then its name argument.
        QString pathAt(int fdIndex, int nameIndex) const {
            return pathOf(arguments[size_t(fdIndex)]) + QLatin1Char('/') + QFile::decodeName(text(nameIndex));
        }
    };
    // An error number fails the call with it; 0 lets it go on.
    using Decide = std::function<int(const Call&)>;

    // A system call to hold; with `unlessDescriptorIs`, its argument of that index holding -1 (an anonymous map) lets
    // it go on without asking, so that the memory the sanitizers map for themselves never waits on `decide`.
    struct Watched {
        long number;
        int anonymousWhenArgument = -1;
    };

    explicit ThreadSyscalls(Decide decide) : m_decide(std::move(decide)) {
        m_wake = ::eventfd(0, EFD_CLOEXEC);
        // Started before any filter exists: a thread that the watched one started would be held itself.
        m_answering = std::thread([this, listener = m_listener.get_future()]() mutable { answer(listener.get()); });
    }
    ~ThreadSyscalls() {
        if (!m_handed)
            m_listener.set_value(-1);
        ::eventfd_write(m_wake, 1);
        m_answering.join();
        ::close(m_wake);
    }
    ThreadSyscalls(const ThreadSyscalls&) = delete;
    ThreadSyscalls& operator=(const ThreadSyscalls&) = delete;

    // Called on the thread to watch: from now on, and for the rest of its life, its calls of `watched` and those of
    // the threads and processes it starts go to `decide`. The thread must have ended before this helper goes.
    // Answers whether the kernel took the filter.
    bool watch(const std::vector<Watched>& watched) {
        constexpr quint32 kAllow = SECCOMP_RET_ALLOW;
        constexpr quint32 kHold = SECCOMP_RET_USER_NOTIF;
        std::vector<sock_filter> program{
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kAuditArch, 1, 0),
            BPF_STMT(BPF_RET | BPF_K, kAllow),
        };
        for (const Watched& call : watched) {
            program.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)));
            if (call.anonymousWhenArgument < 0) {
                program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, quint32(call.number), 0, 1));
                program.push_back(BPF_STMT(BPF_RET | BPF_K, kHold));
                continue;
            }
            program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, quint32(call.number), 0, 4));
            program.push_back(
                BPF_STMT(BPF_LD | BPF_W | BPF_ABS,
                         quint32(offsetof(seccomp_data, args) + 8 * size_t(call.anonymousWhenArgument))));
            program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 0xffffffffU, 0, 1));
            program.push_back(BPF_STMT(BPF_RET | BPF_K, kAllow));
            program.push_back(BPF_STMT(BPF_RET | BPF_K, kHold));
        }
        program.push_back(BPF_STMT(BPF_RET | BPF_K, kAllow));
        const sock_fprog filter{static_cast<unsigned short>(program.size()), program.data()};
        // Per thread, as the filter without SECCOMP_FILTER_FLAG_TSYNC: the rest of the test binary runs as before.
        const int listener =
            ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0
                ? int(::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_NEW_LISTENER, &filter))
                : -1;
        if (listener < 0)
            ADD_FAILURE() << "the kernel did not take the filter: " << std::strerror(errno);
        m_handed = true;
        m_listener.set_value(listener);
        return listener >= 0;
    }

private:
    void answer(int listener) {
        if (listener < 0)
            return;
        for (;;) {
            pollfd ready[] = {{listener, POLLIN, 0}, {m_wake, POLLIN, 0}};
            if (::poll(ready, 2, -1) < 0 && errno != EINTR)
                break;
            if (ready[1].revents & POLLIN)
                break;
            if (!(ready[0].revents & POLLIN))
                continue;
            seccomp_notif held{};
            if (::ioctl(listener, SECCOMP_IOCTL_NOTIF_RECV, &held) != 0)
                continue; // the caller went meanwhile
            Call call;
            call.caller = pid_t(held.pid);
            call.number = held.data.nr;
            for (size_t i = 0; i < call.arguments.size(); ++i)
                call.arguments[i] = held.data.args[i];
            const int error = m_decide(call);
            seccomp_notif_resp response{};
            response.id = held.id;
            response.error = error ? -error : 0;
            response.flags = error ? 0 : SECCOMP_USER_NOTIF_FLAG_CONTINUE;
            ::ioctl(listener, SECCOMP_IOCTL_NOTIF_SEND, &response);
        }
        ::close(listener);
    }

    Decide m_decide;
    int m_wake = -1;
    std::promise<int> m_listener;
    bool m_handed = false;
    std::thread m_answering;
};

// A filter that has the kernel fail every later call of `numbers` with `error`, in the process that takes it, in all
// its threads and in the processes they start, as a machine that cannot serve them does (the user's inotify instances
// all taken, say). Made beforehand, so that a child between its fork and its exec takes it with system calls alone.
class Refusal {
public:
    Refusal(const std::vector<long>& numbers, int error) {
        const quint32 refuse = SECCOMP_RET_ERRNO | (quint32(error) & SECCOMP_RET_DATA);
        m_program = {
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kAuditArch, 1, 0),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        };
        for (const long number : numbers) {
            m_program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, quint32(number), 0, 1));
            m_program.push_back(BPF_STMT(BPF_RET | BPF_K, refuse));
        }
        m_program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
        // A child that Qt starts runs on its parent's memory until its exec, as after vfork, where the dynamic
        // linker binding a function for the first time breaks the parent's stack: the calls `take` makes are bound
        // here, by asking harmless things.
        ::prctl(PR_GET_NO_NEW_PRIVS, 0, 0, 0, 0);
        ::syscall(SYS_getpid);
    }

    // Cannot be taken back. Answers whether the kernel took the filter, errno saying why not.
    bool take() const noexcept {
        const sock_fprog filter{static_cast<unsigned short>(m_program.size()),
                                const_cast<sock_filter*>(m_program.data())};
        return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
               ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_TSYNC, &filter) == 0;
    }

private:
    std::vector<sock_filter> m_program;
};

// Has this process take `Refusal(numbers, error)`: for a process of the test's own, a death test's. Answers whether
// the kernel took the filter.
inline bool refuseForGood(const std::vector<long>& numbers, int error) {
    const bool taken = Refusal(numbers, error).take();
    if (!taken)
        ADD_FAILURE() << "the kernel did not take the filter: " << std::strerror(errno);
    return taken;
}

// Whether `path` lies at or under `folder`.
inline bool within(const QString& path, const QString& folder) {
    return path == folder || path.startsWith(folder + QLatin1Char('/'));
}

} // namespace ombrix::test
