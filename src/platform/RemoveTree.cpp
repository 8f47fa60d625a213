#include "platform/RemoveTree.h"

#include "platform/Descriptor.h"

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
    bool failed = false;
    // A folder inside that still holds something, to be emptied first.
    std::optional<QByteArray> fuller;
};

// Removes what the folder `folder` holds, down to its first folder that is not empty.
Emptying emptyOut(int folder) {
    // The listing reads its own descriptor, so that closing it leaves `folder` open.
    DIR* listing = ::fdopendir(::fcntl(folder, F_DUPFD_CLOEXEC, 0));
    if (!listing)
        return {true, {}};
    Emptying result;
    while (const dirent* entry = ::readdir(listing)) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        if (::unlinkat(folder, name, 0) == 0 || errno == ENOENT)
            continue;
        if (errno == EISDIR && ::unlinkat(folder, name, AT_REMOVEDIR) == 0)
            continue;
        if (errno == ENOTEMPTY || errno == EEXIST)
            result.fuller = QByteArray(name);
        else
            result.failed = true;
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

bool removeTree(const QString& path) {
    const QFileInfo info(path);
    const Descriptor parent(::open(QFile::encodeName(info.absolutePath()).constData(), kFolderFlags));
    const QByteArray name = QFile::encodeName(info.fileName());
    if (!parent.valid() || name.isEmpty())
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
    while (current.valid()) {
        const Emptying emptying = emptyOut(current.get());
        if (emptying.failed)
            return false;
        if (emptying.fuller) {
            const std::optional<Identity> here = Identity::of(current.get());
            if (!here)
                return false;
            above.push_back(*here);
            current = Descriptor(::openat(current.get(), emptying.fuller->constData(), kFolderFlags));
            continue;
        }
        if (above.empty())
            return ::unlinkat(parent.get(), name.constData(), AT_REMOVEDIR) == 0;
        // The emptied folder itself goes on the next pass over the folder above.
        Descriptor up(::openat(current.get(), "..", kFolderFlags));
        if (!up.valid() || Identity::of(up.get()) != above.back())
            return false;
        above.pop_back();
        current = std::move(up);
    }
    return false;
}

} // namespace ombrix
