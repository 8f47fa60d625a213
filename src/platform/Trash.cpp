#include "platform/Trash.h"

#include "platform/Descriptor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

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

// A trash folder open for a move: its `files` and `info`, reached through these descriptors from here on, so that
// what was looked at is what is used.
struct TrashFolders {
    Descriptor files;
    Descriptor info;
};

// The folder `name` under `parent` as a folder of the user's own that nobody else may read, write or enter, made so
// when missing; a link there is not followed. Answers the error that stopped it.
int openPrivateFolder(int parent, const QByteArray& name, Descriptor& folder) {
    folder = Descriptor(::openat(parent, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.valid()) {
        if (errno != ENOENT)
            return errno;
        if (::mkdirat(parent, name.constData(), 0700) != 0 && errno != EEXIST)
            return errno;
        folder = Descriptor(::openat(parent, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!folder.valid())
            return errno;
    }
    struct stat status {};
    if (::fstat(folder.get(), &status) != 0)
        return errno;
    return status.st_uid == ::getuid() && (status.st_mode & 077) == 0 ? 0 : EPERM;
}

// The trash `$top/.Trash-$uid` of the mount whose top is `top`, made when missing; nothing unless it and its `files`
// and `info` are the user's alone: where another user could enter, a link planted there would send the item to them.
std::optional<TrashFolders> volumeTrash(const QString& top) {
    const QString trash =
        (top == QStringLiteral("/") ? QString() : top) + QStringLiteral("/.Trash-") + QString::number(::getuid());
    Descriptor folder;
    TrashFolders folders;
    if (openPrivateFolder(AT_FDCWD, QFile::encodeName(trash), folder) != 0 ||
        openPrivateFolder(folder.get(), QByteArrayLiteral("files"), folders.files) != 0 ||
        openPrivateFolder(folder.get(), QByteArrayLiteral("info"), folders.info) != 0)
        return std::nullopt;
    return folders;
}

// Moves `item` into the trash whose folders are `trash`, its info saying it came from `origin`; answers the error that
// stopped it, the item then left where it was and no info kept for it.
int moveInto(const TrashFolders& trash, const QString& item, const QString& origin, const QDateTime& when) {
    // The info file is made first, and made only when its name is free: that claims the name for the item.
    const QString base = QFileInfo(item).fileName();
    for (int n = 1; n <= kMostNames; ++n) {
        const QString name = n == 1 ? base : base + QLatin1Char('.') + QString::number(n);
        const QByteArray info = QFile::encodeName(name + QStringLiteral(".trashinfo"));
        const QByteArray target = QFile::encodeName(name);
        const int fd = ::openat(trash.info.get(), info.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return errno;
        }
        struct stat taken {};
        if (::fstatat(trash.files.get(), target.constData(), &taken, AT_SYMLINK_NOFOLLOW) == 0) {
            ::close(fd);
            ::unlinkat(trash.info.get(), info.constData(), 0);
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
        if (!error &&
            ::renameat(AT_FDCWD, QFile::encodeName(item).constData(), trash.files.get(), target.constData()) != 0)
            error = errno;
        if (error)
            ::unlinkat(trash.info.get(), info.constData(), 0);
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
    TrashFolders home;
    for (const auto& [name, folder] : {std::pair{QStringLiteral("/files"), &home.files},
                                       std::pair{QStringLiteral("/info"), &home.info}}) {
        if (const int error = makeFolder(trash + name))
            return errorText(error);
        *folder = Descriptor(::open(QFile::encodeName(trash + name).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!folder->valid())
            return errorText(errno);
    }
    const int error = moveInto(home, item, item, when);
    if (error != EXDEV)
        return error ? std::optional(errorText(error)) : std::nullopt;

    // On another mount than the home trash (a copy under /opt, a second disk), the item goes to that mount's own
    // trash, where it is named from the mount's top so that the trash still reads when the disk is mounted elsewhere.
    const QString folder = QFileInfo(QFileInfo(item).path()).canonicalFilePath();
    const std::optional<QString> top = folder.isEmpty() ? std::nullopt : topOf(folder);
    const std::optional<TrashFolders> volume = top ? volumeTrash(*top) : std::nullopt;
    if (!volume)
        return errorText(error);
    const QString moved = folder + QLatin1Char('/') + QFileInfo(item).fileName();
    return moveInto(*volume, moved, QDir(*top).relativeFilePath(moved), when) == 0 ? std::nullopt
                                                                                   : std::optional(errorText(error));
}

} // namespace ombrix
