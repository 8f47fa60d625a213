#include "platform/Trash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ombrix {

namespace {

// Tries past this many taken names are not worth making.
constexpr int kMostNames = 1000;

QString errorText(int error) { return qt_error_string(error); }

// Makes the folder and any missing folder above it, each private to the user; answers the error that stopped it.
int makeFolder(const QString& path) {
    struct stat status {};
    const QByteArray name = QFile::encodeName(path);
    if (::stat(name.constData(), &status) == 0)
        return S_ISDIR(status.st_mode) ? 0 : ENOTDIR;
    const QString parent = QFileInfo(path).path();
    if (parent != path)
        if (const int error = makeFolder(parent))
            return error;
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST)
        return errno;
    return 0;
}

// Which mount a path lies on: the mount's id where the system tells it (two mounts of one file system share a device,
// and a rename between them fails all the same), else the device.
std::optional<quint64> mountOf(const QString& path) {
    struct statx status {};
    if (::statx(AT_FDCWD, QFile::encodeName(path).constData(), 0, STATX_MNT_ID, &status) != 0)
        return std::nullopt;
    if (status.stx_mask & STATX_MNT_ID)
        return status.stx_mnt_id;
    return (quint64(status.stx_dev_major) << 32) | status.stx_dev_minor;
}

// The top folder of the mount that holds `folder` (a canonical path): the highest folder above it on the same mount.
std::optional<QString> topOf(const QString& folder) {
    const std::optional<quint64> mount = mountOf(folder);
    if (!mount)
        return std::nullopt;
    QString top = folder;
    for (;;) {
        const QString up = QFileInfo(top).path();
        if (up == top || mountOf(up) != mount)
            return top;
        top = up;
    }
}

// The trash folder `$top/.Trash-$uid` of the mount whose top is `top`, made when missing; nothing when it is not a
// folder of the user's own (a link or another's folder there could send the item anywhere).
std::optional<QString> volumeTrash(const QString& top) {
    const QString trash =
        (top == QStringLiteral("/") ? QString() : top) + QStringLiteral("/.Trash-") + QString::number(::getuid());
    const QByteArray name = QFile::encodeName(trash);
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST)
        return std::nullopt;
    struct stat status {};
    if (::lstat(name.constData(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != ::getuid())
        return std::nullopt;
    for (const QString& folder : {trash + QStringLiteral("/files"), trash + QStringLiteral("/info")})
        if (makeFolder(folder) != 0)
            return std::nullopt;
    return trash;
}

// Moves `item` into the trash folder `trash` (its `files` and `info` made), its info saying it came from `origin`;
// answers the error that stopped it, the item then left where it was and no info kept for it.
int moveInto(const QString& trash, const QString& item, const QString& origin, const QDateTime& when) {
    // The info file is made first, and made only when its name is free: that claims the name for the item.
    const QString base = QFileInfo(item).fileName();
    for (int n = 1; n <= kMostNames; ++n) {
        const QString name = n == 1 ? base : base + QLatin1Char('.') + QString::number(n);
        const QByteArray info =
            QFile::encodeName(trash + QStringLiteral("/info/") + name + QStringLiteral(".trashinfo"));
        const QByteArray target = QFile::encodeName(trash + QStringLiteral("/files/") + name);
        const int fd = ::open(info.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return errno;
        }
        struct stat taken {};
        if (::lstat(target.constData(), &taken) == 0) {
            ::close(fd);
            ::unlink(info.constData());
            continue;
        }
        const QByteArray text = "[Trash Info]\nPath=" + QUrl::toPercentEncoding(origin, "/") +
                                "\nDeletionDate=" + when.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toLatin1() +
                                "\n";
        int error = 0;
        if (::write(fd, text.constData(), size_t(text.size())) != text.size())
            error = errno ? errno : EIO;
        if (::close(fd) != 0 && !error)
            error = errno;
        if (!error && ::rename(QFile::encodeName(item).constData(), target.constData()) != 0)
            error = errno;
        if (error)
            ::unlink(info.constData());
        return error;
    }
    return EEXIST;
}

} // namespace

Trash::Trash(QString dataHome) : m_dataHome(std::move(dataHome)) {}

std::optional<QString> Trash::move(const QString& path, const QDateTime& when) const {
    const QString item = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    struct stat status {};
    if (::lstat(QFile::encodeName(item).constData(), &status) != 0)
        return errorText(errno);
    const QString trash = QDir::cleanPath(QFileInfo(m_dataHome).absoluteFilePath()) + QStringLiteral("/Trash");
    for (const QString& folder : {trash + QStringLiteral("/files"), trash + QStringLiteral("/info")})
        if (const int error = makeFolder(folder))
            return errorText(error);
    const int error = moveInto(trash, item, item, when);
    if (error != EXDEV)
        return error ? std::optional(errorText(error)) : std::nullopt;

    // On another mount than the home trash (a copy under /opt, a second disk), the item goes to that mount's own
    // trash, where it is named from the mount's top so that the trash still reads when the disk is mounted elsewhere.
    const QString folder = QFileInfo(QFileInfo(item).path()).canonicalFilePath();
    const std::optional<QString> top = folder.isEmpty() ? std::nullopt : topOf(folder);
    const std::optional<QString> volume = top ? volumeTrash(*top) : std::nullopt;
    if (!volume)
        return errorText(error);
    const QString moved = folder + QLatin1Char('/') + QFileInfo(item).fileName();
    return moveInto(*volume, moved, QDir(*top).relativeFilePath(moved), when) == 0 ? std::nullopt
                                                                                   : std::optional(errorText(error));
}

} // namespace ombrix
