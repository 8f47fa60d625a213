/*
 * Reads files only where a regular file stands at a path, and gives a file's stat-based stamp.
 * `refuses` stats the path, following links; `read` asks it first, then opens without waiting and
 * checks the open descriptor again before reading. Both refusal points go through `sayRefused`,
 * whose mutex-guarded set of paths, kept for the whole run, lets each path be logged once.
 */
#include "platform/RegularFile.h"

#include "platform/Descriptor.h"
#include "platform/SystemLog.h"

#include <QFile>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace ombrix {

namespace {

// Said once a run: a settings file is opened again each time one of its values is read.
void sayRefused(const QString& path, const QString& instead) {
    static std::mutex lock;
    static QSet<QString> said;
    const std::lock_guard locked(lock);
    if (said.contains(path))
        return;
    said.insert(path);
    SystemLog::write(QStringLiteral("ombrix: ") + path + QStringLiteral(" is not a regular file; ") + instead);
}

} // namespace

std::optional<FileStamp> FileStamp::of(const QString& path) {
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return std::nullopt;
    // Seconds and nanoseconds in one count: 2 s and 5 ns give 2000000005.
    const auto ns = [](const timespec& at) { return std::int64_t(at.tv_sec) * 1'000'000'000 + at.tv_nsec; };
    return FileStamp{std::uint64_t(status.st_dev), std::uint64_t(status.st_ino), std::int64_t(status.st_size),
                     ns(status.st_mtim), ns(status.st_ctim)};
}

bool RegularFile::refuses(const QString& path, const QString& instead) {
    struct stat status {};
    // A failed stat, nothing standing there included, is no refusal: the later open then fails on
    // its own.
    if (::stat(QFile::encodeName(path).constData(), &status) != 0 || S_ISREG(status.st_mode))
        return false;
    sayRefused(path, instead);
    return true;
}

std::optional<QByteArray> RegularFile::read(const QString& path, qsizetype limit, const QString& instead) {
    if (refuses(path, instead))
        return std::nullopt;
    // Not waiting in the open, and looked at again once open: a pipe put in the file's place meanwhile is refused
    // too, never read.
    const Descriptor file(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat status {};
    if (!file.valid() || ::fstat(file.get(), &status) != 0)
        return std::nullopt;
    if (!S_ISREG(status.st_mode)) {
        sayRefused(path, instead);
        return std::nullopt;
    }
    QByteArray bytes;
    char buffer[4096];
    // Reads at most 4096 bytes a pass and never past `limit`: a `limit` of 10000 reads 4096, 4096,
    // then 1808. A `limit` of zero or less gives an empty array.
    while (bytes.size() < limit) {
        const ssize_t count =
            ::read(file.get(), buffer, size_t(std::min<qsizetype>(sizeof buffer, limit - bytes.size())));
        // A read cut short by a signal is tried again, not taken for a failure.
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return std::nullopt;
        // End of file before `limit`: what was read so far is the answer.
        if (count == 0)
            break;
        bytes.append(buffer, count);
    }
    return bytes;
}

} // namespace ombrix
