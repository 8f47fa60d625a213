/*
 * Checks a requested image path and creates the file there. accept resolves only the folder part
 * with realpath and keeps it when it is the temporary folder or lies under it, and when nothing at
 * all has the final name yet. write calls accept itself, then creates the file exclusively with
 * mode 0600, writes every byte and deletes the file on any failure.
 */
#include "platform/CaptureFile.h"

#include <QFile>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ombrix {

namespace {

QString systemError(int number) { return QString::fromLocal8Bit(std::strerror(number)); }

} // namespace

std::optional<QString> CaptureFile::accept(const QString& path) {
    const QString prefix = kFolder + QLatin1Char('/');
    // A NUL would cut the path short once it is encoded for the system calls.
    if (!path.startsWith(prefix) || !path.endsWith(QStringLiteral(".png")) || path.contains(QChar(0)))
        return std::nullopt;
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString name = path.mid(slash + 1);
    if (name.isEmpty() || name == QStringLiteral(".") || name == QStringLiteral(".."))
        return std::nullopt;
    // Only the part up to and including the last slash is resolved, so the name itself is never
    // followed; "/tmp/a/../x.png" resolves "/tmp/a/../" to "/tmp".
    char resolved[PATH_MAX];
    if (!::realpath(QFile::encodeName(path.left(slash + 1)).constData(), resolved))
        return std::nullopt;
    const QString folder = QFile::decodeName(resolved);
    if (folder != kFolder && !folder.startsWith(prefix))
        return std::nullopt;
    const QString target = folder + QLatin1Char('/') + name;
    // Any lstat failure other than ENOENT, such as a denied search, refuses the path as well.
    struct stat existing {};
    // lstat: a link counts as something there, whether or not it leads anywhere.
    if (::lstat(QFile::encodeName(target).constData(), &existing) == 0 || errno != ENOENT)
        return std::nullopt;
    return target;
}

std::optional<QString> CaptureFile::write(const QString& path, const QByteArray& data) {
    const auto target = accept(path);
    if (!target)
        return QStringLiteral("the path is not a new file under /tmp/");
    const QByteArray encoded = QFile::encodeName(*target);
    // O_EXCL with O_NOFOLLOW: no existing file and no link is ever opened, even one made since the check above.
    const int fd = ::open(encoded.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return systemError(errno);
    qsizetype done = 0;
    while (done < data.size()) {
        // A short write leaves the rest for the next round; a result of 0 counts as an I/O error,
        // so the loop cannot spin.
        const ssize_t count = ::write(fd, data.constData() + done, size_t(data.size() - done));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0) {
            const int failure = count < 0 ? errno : EIO;
            ::close(fd);
            ::unlink(encoded.constData());
            return systemError(failure);
        }
        done += count;
    }
    if (::close(fd) != 0) {
        const int failure = errno;
        ::unlink(encoded.constData());
        return systemError(failure);
    }
    return std::nullopt;
}

} // namespace ombrix
