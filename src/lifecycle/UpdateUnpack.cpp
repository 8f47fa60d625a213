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

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <sys/mman.h>
#include <sys/stat.h>
#include <type_traits>
#include <unistd.h>

namespace ombrix::DesktopUpdate {

namespace {

// The one name a release holds at its top.
const QByteArray kReleaseFolder = QByteArrayLiteral("Ombrix");
// How much of the archive the library reads at a time.
constexpr size_t kArchiveBlock = 64 * 1024;
// What each folder, file and link made takes of the bound besides a file's bytes: the least a file system gives one.
constexpr qint64 kEntryBlock = 4096;
// The most names an entry's path may hold, "Ombrix" included: a release runs a few deep.
constexpr int kMostDepth = 64;

// The archive library's reading functions. Like the cryptography library, it is loaded when the first release is
// unpacked, not at start.
struct ArchiveReading {
    decltype(&archive_read_new) readNew = nullptr;
    decltype(&archive_read_free) readFree = nullptr;
    decltype(&archive_read_support_format_zip_seekable) supportZip = nullptr;
    decltype(&archive_read_open_fd) openFd = nullptr;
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
            find(r.openFd, "archive_read_open_fd");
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
        if (!r.readNew || !r.readFree || !r.supportZip || !r.openFd || !r.nextHeader || !r.dataBlock || !r.pathname ||
            !r.filetype || !r.perm || !r.size || !r.sizeIsSet || !r.symlink || !r.hardlink) {
            SystemLog::write(QStringLiteral("ombrix update: the archive library is missing: ") + library.errorString());
            return std::nullopt;
        }
        return r;
    }
};

// A file read through the memory map: the archive is read where it lies, never copied whole.
struct Mapping {
    Mapping(int fd, qint64 size) : size(size_t(size)) {
        void* mapped = ::mmap(nullptr, this->size, PROT_READ, MAP_PRIVATE, fd, 0);
        data = mapped == MAP_FAILED ? nullptr : static_cast<const uchar*>(mapped);
    }
    ~Mapping() {
        if (data)
            ::munmap(const_cast<uchar*>(data), size);
    }
    Mapping(const Mapping&) = delete;
    Mapping& operator=(const Mapping&) = delete;

    size_t size;
    const uchar* data = nullptr;
};

quint64 littleEndian(const uchar* at, int bytes) {
    quint64 value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = (value << 8) | at[i];
    return value;
}

// Whether the zip's central directory is one a release may have: exactly the records its end record says, where it
// says, and no more than a release holds. The archive library reads the whole directory into memory before it hands
// out the first entry, and it reads records until it meets an end record, whatever count that record gives; so the
// records it will read are walked here first, through the same end record it finds (the last one within the tail it
// searches), and the walk stops as soon as they are more than they may be.
bool directoryIsBounded(int fd) {
    // How much of the tail the library searches for its end record.
    constexpr qint64 kTailSearched = 16 * 1024;
    constexpr qint64 kEndBytes = 22;
    constexpr qint64 kLocatorBytes = 20;
    constexpr qint64 kEnd64Bytes = 56;
    constexpr qint64 kRecordBytes = 46;
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size < kEndBytes)
        return false;
    const qint64 size = status.st_size;
    const Mapping mapping(fd, size);
    if (!mapping.data)
        return false;
    const uchar* data = mapping.data;
    const auto number = [data](qint64 at, int bytes) { return littleEndian(data + at, bytes); };
    const auto signatureAt = [data](qint64 at, const char* signature) {
        return std::memcmp(data + at, signature, 4) == 0;
    };

    qint64 end = size - kEndBytes;
    const qint64 searchedFrom = size - std::min(kTailSearched, size);
    while (end > searchedFrom && !signatureAt(end, "PK\x05\x06"))
        --end;
    // One volume, the whole directory on it, and a comment (if any) that runs to the end of the file.
    if (end <= searchedFrom || number(end + 4, 2) != 0 || number(end + 6, 2) != 0 ||
        number(end + 8, 2) != number(end + 10, 2) || qint64(number(end + 20, 2)) != size - end - kEndBytes)
        return false;
    quint64 entries = number(end + 10, 2);
    quint64 directorySize = number(end + 12, 4);
    quint64 directoryAt = number(end + 16, 4);
    qint64 recordsEnd = end;
    // A zip64 locator just before it leads to the zip64 end record, which the library then takes instead.
    if (end >= kLocatorBytes && signatureAt(end - kLocatorBytes, "PK\x06\x07")) {
        const qint64 locator = end - kLocatorBytes;
        const quint64 end64 = number(locator + 8, 8);
        if (number(locator + 4, 4) != 0 || number(locator + 16, 4) != 1 || locator < kEnd64Bytes ||
            end64 > quint64(locator - kEnd64Bytes) || !signatureAt(qint64(end64), "PK\x06\x06") ||
            number(qint64(end64) + 4, 8) + 12 != quint64(locator) - end64 || number(qint64(end64) + 16, 4) != 0 ||
            number(qint64(end64) + 20, 4) != 0 || number(qint64(end64) + 24, 8) != number(qint64(end64) + 32, 8))
            return false;
        entries = number(qint64(end64) + 32, 8);
        directorySize = number(qint64(end64) + 40, 8);
        directoryAt = number(qint64(end64) + 48, 8);
        recordsEnd = qint64(end64);
    }
    if (entries > quint64(kMostEntries) || directoryAt > quint64(recordsEnd) ||
        quint64(recordsEnd) - directoryAt != directorySize)
        return false;
    qint64 at = qint64(directoryAt);
    quint64 walked = 0;
    while (at < recordsEnd) {
        if (walked == entries || recordsEnd - at < kRecordBytes || !signatureAt(at, "PK\x01\x02"))
            return false;
        // A record: its fixed part, then its name, extra field and comment.
        at += kRecordBytes + qint64(number(at + 28, 2) + number(at + 30, 2) + number(at + 32, 2));
        ++walked;
    }
    return at == recordsEnd && walked == entries;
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
        : m_library(library), m_reader(reader), m_root(root), m_unpacking(unpacking), m_deadline(unpacking.time) {}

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
    bool going() const { return !m_deadline.hasExpired() && !(m_unpacking.stop && m_unpacking.stop->stopped()); }

    bool write(archive_entry* entry) {
        // The name as stored: relative, under the release's folder, no deeper than a release runs, with no "." or
        // ".." on the way; judged whole before anything of it is made.
        const char* stored = m_library.pathname(entry);
        if (!stored || *stored == '/' || m_library.hardlink(entry))
            return false;
        QList<QByteArray> names = QByteArray(stored).split('/');
        names.removeAll(QByteArray());
        if (names.isEmpty() || names.size() > kMostDepth || names.first() != kReleaseFolder)
            return false;
        for (const QByteArray& name : std::as_const(names))
            if (name == "." || name == "..")
                return false;

        const QByteArray leaf = names.takeLast();
        const int kind = m_library.filetype(entry);
        // The release's folder is a folder: as a link it would make the installed path lead wherever it said.
        if (names.isEmpty() && kind != AE_IFDIR)
            return false;
        Descriptor parent(::fcntl(m_root, F_DUPFD_CLOEXEC, 0));
        for (const QByteArray& name : std::as_const(names)) {
            if (!parent.valid())
                return false;
            parent = folderIn(parent.get(), name, 0755);
        }
        if (!parent.valid())
            return false;

        const mode_t permissions = m_library.perm(entry) & 0777;
        switch (kind) {
        case AE_IFDIR:
            // Made open to its owner whatever the archive says, so that what lies in it can be written and removed.
            return folderIn(parent.get(), leaf, permissions | 0700).valid();
        case AE_IFLNK: {
            const char* target = m_library.symlink(entry);
            return target && leadsInside(int(names.size()) - 1, target) && take(kEntryBlock) &&
                   ::symlinkat(target, parent.get(), leaf.constData()) == 0;
        }
        case AE_IFREG:
            return writeFile(entry, parent.get(), leaf, permissions);
        default:
            // Pipes, devices, sockets: nothing a release holds.
            return false;
        }
    }

    // Takes `bytes` of the bound, or answers false when they are more than is left.
    bool take(qint64 bytes) {
        if (bytes > m_unpacking.most - m_taken)
            return false;
        m_taken += bytes;
        return true;
    }

    // The folder `name` inside the folder `parent`, made with `mode` when missing, its block taken then; invalid when
    // something else stands there (a link among them: nothing is ever written through one) or the bound is reached.
    Descriptor folderIn(int parent, const QByteArray& name, mode_t mode) {
        constexpr int kFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
        int fd = ::openat(parent, name.constData(), kFlags);
        if (fd < 0 && errno == ENOENT && take(kEntryBlock) &&
            (::mkdirat(parent, name.constData(), mode) == 0 || errno == EEXIST))
            fd = ::openat(parent, name.constData(), kFlags);
        return Descriptor(fd);
    }

    bool writeFile(archive_entry* entry, int parent, const QByteArray& leaf, mode_t permissions) {
        // The entry's listed size is taken from the bound before anything of it is written, and nothing past that
        // size is written: a listing without a size, or one that says less than the data that follows, ends the
        // unpacking instead of letting the data run on.
        if (!m_library.sizeIsSet(entry))
            return false;
        const qint64 listed = m_library.size(entry);
        if (listed < 0 || listed > m_unpacking.most || !take(kEntryBlock + listed))
            return false;
        const Descriptor file(
            ::openat(parent, leaf.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, permissions));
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

bool leadsInside(int depth, const QByteArray& target) {
    if (target.isEmpty() || target.startsWith('/'))
        return false;
    // Each ".." is taken where the link lies, in a folder the unpacking made and not a link, so counting them is
    // enough; after a name the same ".." would be taken wherever that name leads, which a later link may change.
    bool descending = false;
    for (const QByteArray& name : target.split('/')) {
        if (name.isEmpty() || name == ".")
            continue;
        if (name != "..")
            descending = true;
        else if (descending || --depth < 0)
            return false;
    }
    return true;
}

bool unpack(const QString& archive, const QString& into, const Unpacking& unpacking) {
    const ArchiveReading* library = ArchiveReading::loaded();
    if (!library)
        return false;
    const Descriptor root(::open(QFile::encodeName(into).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const Descriptor file(::open(QFile::encodeName(archive).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!root.valid() || !file.valid() || !directoryIsBounded(file.get()))
        return false;
    const std::unique_ptr<struct archive, decltype(library->readFree)> reader(library->readNew(), library->readFree);
    // A zip read through its central directory, the one place that lists every entry with its sizes: an archive
    // without one (cut, or written as a stream and never finished) is refused as it opens.
    if (!reader || library->supportZip(reader.get()) != ARCHIVE_OK ||
        library->openFd(reader.get(), file.get(), kArchiveBlock) != ARCHIVE_OK)
        return false;
    return Unpacker(*library, reader.get(), root.get(), unpacking).run();
}

} // namespace ombrix::DesktopUpdate
