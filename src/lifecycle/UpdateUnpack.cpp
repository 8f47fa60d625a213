// Unpacking of a release archive, in this process: the archive library reads the zip, and every entry is checked and
// written here, through descriptors of the folders on its way, so that what lands on disk is counted as it is written
// rather than taken from what the archive announces.
#include "lifecycle/DesktopUpdate.h"

#include "platform/Descriptor.h"
#include "platform/SystemLog.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QLibrary>

#include <archive.h>
#include <archive_entry.h>

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <type_traits>
#include <unistd.h>

namespace ombrix::DesktopUpdate {

namespace {

// The one name a release holds at its top.
const QByteArray kReleaseFolder = QByteArrayLiteral("Ombrix");
// How much of the archive the library reads at a time.
constexpr size_t kArchiveBlock = 64 * 1024;

// The archive library's reading functions. Like the cryptography library, it is loaded when the first release is
// unpacked, not at start.
struct ArchiveReading {
    decltype(&archive_read_new) readNew = nullptr;
    decltype(&archive_read_free) readFree = nullptr;
    decltype(&archive_read_support_format_zip_seekable) supportZip = nullptr;
    decltype(&archive_read_open_filename) openFile = nullptr;
    decltype(&archive_read_next_header) nextHeader = nullptr;
    decltype(&archive_read_data_block) dataBlock = nullptr;
    decltype(&archive_entry_pathname) pathname = nullptr;
    decltype(&archive_entry_filetype) filetype = nullptr;
    decltype(&archive_entry_perm) perm = nullptr;
    decltype(&archive_entry_size) size = nullptr;
    decltype(&archive_entry_size_is_set) sizeIsSet = nullptr;
    decltype(&archive_entry_symlink) symlink = nullptr;
    decltype(&archive_entry_hardlink) hardlink = nullptr;

    // The loaded functions; none when the library or one of them is missing (said once in the system log).
    static const ArchiveReading* loaded() {
        static const std::optional<ArchiveReading> reading = load();
        return reading ? &*reading : nullptr;
    }

private:
    static std::optional<ArchiveReading> load() {
        // The library's interface number, the same since its version 3.0.
        QLibrary library(QStringLiteral("archive"), 13);
        ArchiveReading r;
        if (library.load()) {
            const auto find = [&library](auto& function, const char* name) {
                function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(library.resolve(name));
            };
            find(r.readNew, "archive_read_new");
            find(r.readFree, "archive_read_free");
            find(r.supportZip, "archive_read_support_format_zip_seekable");
            find(r.openFile, "archive_read_open_filename");
            find(r.nextHeader, "archive_read_next_header");
            find(r.dataBlock, "archive_read_data_block");
            find(r.pathname, "archive_entry_pathname");
            find(r.filetype, "archive_entry_filetype");
            find(r.perm, "archive_entry_perm");
            find(r.size, "archive_entry_size");
            find(r.sizeIsSet, "archive_entry_size_is_set");
            find(r.symlink, "archive_entry_symlink");
            find(r.hardlink, "archive_entry_hardlink");
        }
        if (!r.readNew || !r.readFree || !r.supportZip || !r.openFile || !r.nextHeader || !r.dataBlock ||
            !r.pathname || !r.filetype || !r.perm || !r.size || !r.sizeIsSet || !r.symlink || !r.hardlink) {
            SystemLog::write(QStringLiteral("ombrix update: the archive library is missing: ") + library.errorString());
            return std::nullopt;
        }
        return r;
    }
};

// The folder `name` inside the folder `parent`, made when missing; invalid when something else stands there (a link
// among them: nothing is ever written through one).
Descriptor folderIn(int parent, const QByteArray& name) {
    int fd = ::openat(parent, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT && (::mkdirat(parent, name.constData(), 0755) == 0 || errno == EEXIST))
        fd = ::openat(parent, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    return Descriptor(fd);
}

bool writeAll(int fd, const char* bytes, size_t length, off_t offset) {
    while (length > 0) {
        const ssize_t written = ::pwrite(fd, bytes, length, offset);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes += written;
        length -= size_t(written);
        offset += written;
    }
    return true;
}

// One unpacking under way: its reader, where it writes, and what it has taken of its bound.
class Unpacker {
public:
    Unpacker(const ArchiveReading& library, archive* reader, int root, const Unpacking& unpacking)
        : m_library(library), m_reader(reader), m_root(root), m_unpacking(unpacking),
          m_deadline(unpacking.time) {}

    // Writes every entry; false at the first one that may not be written or cannot be.
    bool run() {
        for (;;) {
            archive_entry* entry = nullptr;
            const int next = m_library.nextHeader(m_reader, &entry);
            if (next == ARCHIVE_EOF)
                return true;
            // A warning too: a name that cannot be written as it is stored, a size or a checksum that disagrees.
            if (next != ARCHIVE_OK || !going() || !write(entry))
                return false;
        }
    }

private:
    bool going() const {
        return !m_deadline.hasExpired() && !(m_unpacking.stop && m_unpacking.stop->stopped());
    }

    bool write(archive_entry* entry) {
        // The name as stored: relative, under the release's folder, with no "." or ".." on the way.
        const char* stored = m_library.pathname(entry);
        if (!stored || *stored == '/' || m_library.hardlink(entry))
            return false;
        QList<QByteArray> names = QByteArray(stored).split('/');
        names.removeAll(QByteArray());
        if (names.isEmpty() || names.first() != kReleaseFolder)
            return false;
        for (const QByteArray& name : std::as_const(names))
            if (name == "." || name == "..")
                return false;

        const QByteArray leaf = names.takeLast();
        Descriptor parent(::dup(m_root));
        for (const QByteArray& name : std::as_const(names)) {
            if (!parent.valid())
                return false;
            parent = folderIn(parent.get(), name);
        }
        if (!parent.valid())
            return false;

        const mode_t permissions = m_library.perm(entry) & 0777;
        switch (m_library.filetype(entry)) {
        case AE_IFDIR:
            // Made open to its owner whatever the archive says, so that what lies in it can be written and removed.
            return ::mkdirat(parent.get(), leaf.constData(), permissions | 0700) == 0 ||
                   folderIn(parent.get(), leaf).valid();
        case AE_IFLNK: {
            // Where a link leads is looked at once the whole tree is there (a link may lead through links made later).
            const char* target = m_library.symlink(entry);
            return target && *target && ::symlinkat(target, parent.get(), leaf.constData()) == 0;
        }
        case AE_IFREG:
            return writeFile(entry, parent.get(), leaf, permissions);
        default:
            // Pipes, devices, sockets: nothing a release holds.
            return false;
        }
    }

    bool writeFile(archive_entry* entry, int parent, const QByteArray& leaf, mode_t permissions) {
        // The entry's listed size is taken from the bound before anything of it is written, and nothing past that
        // size is written: a listing without a size, or one that says less than the data that follows, ends the
        // unpacking instead of letting the data run on.
        if (!m_library.sizeIsSet(entry))
            return false;
        const qint64 listed = m_library.size(entry);
        if (listed < 0 || listed > m_unpacking.most - m_taken)
            return false;
        m_taken += listed;
        const Descriptor file(::openat(parent, leaf.constData(),
                                       O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, permissions));
        if (!file.valid())
            return false;
        for (;;) {
            const void* block = nullptr;
            size_t length = 0;
            la_int64_t offset = 0;
            const int read = m_library.dataBlock(m_reader, &block, &length, &offset);
            if (read == ARCHIVE_EOF)
                return true;
            if (read != ARCHIVE_OK || offset < 0 || offset > listed || qint64(length) > listed - offset || !going())
                return false;
            if (!writeAll(file.get(), static_cast<const char*>(block), length, off_t(offset)))
                return false;
        }
    }

    const ArchiveReading& m_library;
    archive* m_reader;
    int m_root;
    const Unpacking& m_unpacking;
    QDeadlineTimer m_deadline;
    qint64 m_taken = 0;
};

} // namespace

bool unpack(const QString& archive, const QString& into, const Unpacking& unpacking) {
    const ArchiveReading* library = ArchiveReading::loaded();
    if (!library)
        return false;
    const Descriptor root(::open(QFile::encodeName(into).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!root.valid())
        return false;
    const std::unique_ptr<struct archive, decltype(library->readFree)> reader(library->readNew(), library->readFree);
    // A zip read through its central directory, the one place that lists every entry with its sizes: an archive
    // without one (cut, or written as a stream and never finished) is refused as it opens.
    if (!reader || library->supportZip(reader.get()) != ARCHIVE_OK ||
        library->openFile(reader.get(), QFile::encodeName(archive).constData(), kArchiveBlock) != ARCHIVE_OK)
        return false;
    return Unpacker(*library, reader.get(), root.get(), unpacking).run();
}

} // namespace ombrix::DesktopUpdate
