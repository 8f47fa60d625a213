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
            return errorText(errno);
        }
        struct stat taken {};
        if (::lstat(target.constData(), &taken) == 0) {
            ::close(fd);
            ::unlink(info.constData());
            continue;
        }
        const QByteArray text = "[Trash Info]\nPath=" + QUrl::toPercentEncoding(item, "/") +
                                "\nDeletionDate=" + when.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toLatin1() +
                                "\n";
        int error = 0;
        if (::write(fd, text.constData(), size_t(text.size())) != text.size())
            error = errno ? errno : EIO;
        if (::close(fd) != 0 && !error)
            error = errno;
        if (error) {
            ::unlink(info.constData());
            return errorText(error);
        }
        if (::rename(QFile::encodeName(item).constData(), target.constData()) != 0) {
            error = errno;
            ::unlink(info.constData());
            return errorText(error);
        }
        return std::nullopt;
    }
    return errorText(EEXIST);
}

} // namespace ombrix
