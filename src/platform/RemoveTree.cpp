#include "platform/RemoveTree.h"

#include "platform/Descriptor.h"
#include "platform/SystemLog.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace ombrix {

namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// What emptying one folder came to.
struct Emptying {
    enum class End {
        // Nothing is left in it.
        empty,
        // A folder inside still holds something: `fuller`, to be emptied first.
        fuller,
        stopped,
        failed,
        // Its listing failed (`error`): taken for its end, the folder would look empty, fail to go and be tried again
        // for ever.
        unlisted,
    };
    End end = End::empty;
    QByteArray fuller;
    int error = 0;
};

// Removes what the folder `folder` holds, down to its first folder that is not empty.
Emptying emptyOut(int folder, const std::function<bool()>& stopped) {
    DIR* listing = openListing(folder);
    if (!listing)
        return {Emptying::End::unlisted, {}, errno};
    Emptying result;
    for (;;) {
        // Only errno tells a listing that failed from one that ended.
        errno = 0;
        const dirent* entry = ::readdir(listing);
        if (!entry) {
            if (errno != 0)
                result = {Emptying::End::unlisted, {}, errno};
            break;
        }
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        if (stopped && stopped()) {
            result.end = Emptying::End::stopped;
            break;
        }
        if (::unlinkat(folder, name, 0) == 0 || errno == ENOENT)
            continue;
        if (errno == EISDIR && ::unlinkat(folder, name, AT_REMOVEDIR) == 0)
            continue;
        if (errno == ENOTEMPTY || errno == EEXIST)
            result = {Emptying::End::fuller, QByteArray(name), 0};
        else
            result.end = Emptying::End::failed;
        break;
    }
    ::closedir(listing);
    return result;
}

// Which folder a descriptor holds, whatever its path.
struct Identity {
    dev_t device = 0;
    ino_t node = 0;

    static std::optional<Identity> of(int fd) {
        struct stat status {};
        if (::fstat(fd, &status) != 0)
            return std::nullopt;
        return Identity{status.st_dev, status.st_ino};
    }
    friend bool operator==(const Identity&, const Identity&) = default;
};

} // namespace

bool removeTree(const QString& path, const std::function<bool()>& stopped) {
    const QFileInfo info(path);
    const Descriptor parent(::open(QFile::encodeName(info.absolutePath()).constData(), kFolderFlags));
    const QByteArray name = QFile::encodeName(info.fileName());
    if (!parent.valid() || name.isEmpty() || (stopped && stopped()))
        return false;
    if (::unlinkat(parent.get(), name.constData(), 0) == 0 || errno == ENOENT)
        return true;
    if (errno != EISDIR)
        return false;

    // A folder is emptied from the bottom holding one descriptor at a time: the folder being emptied. Going down
    // opens a folder inside it by name, without following a link; going up opens "..", which must be the folder
    // left on the way down, so that nothing outside the tree is touched even if the tree is moved meanwhile.
    Descriptor current(::openat(parent.get(), name.constData(), kFolderFlags));
    std::vector<Identity> above;
    // The names on the way down, for the log.
    QList<QByteArray> names;
    while (current.valid()) {
        const Emptying emptying = emptyOut(current.get(), stopped);
        switch (emptying.end) {
        case Emptying::End::stopped:
        case Emptying::End::failed:
            return false;
        case Emptying::End::unlisted:
            SystemLog::write(QStringLiteral("ombrix: a folder could not be listed and stays: ") +
                             QFile::decodeName(QFile::encodeName(path) + (names.isEmpty() ? "" : "/") +
                                               names.join('/')) +
                             QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(emptying.error)));
            return false;
        case Emptying::End::fuller: {
            const std::optional<Identity> here = Identity::of(current.get());
            if (!here)
                return false;
            above.push_back(*here);
            names.append(emptying.fuller);
            current = Descriptor(::openat(current.get(), emptying.fuller.constData(), kFolderFlags));
            continue;
        }
        case Emptying::End::empty:
            break;
        }
        if (above.empty())
            return ::unlinkat(parent.get(), name.constData(), AT_REMOVEDIR) == 0;
        // The emptied folder itself goes on the next pass over the folder above.
        Descriptor up(::openat(current.get(), "..", kFolderFlags));
        if (!up.valid() || Identity::of(up.get()) != above.back())
            return false;
        above.pop_back();
        names.removeLast();
        current = std::move(up);
    }
    return false;
}

} // namespace ombrix
