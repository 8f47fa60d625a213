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
#include <sys/stat.h>
#include <type_traits>
#include <unistd.h>
#include <vector>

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

// Parts of the archive read by their position, a window at a time. Another program of the user may shrink the file
// meanwhile: a part no longer there is a failed read, where a map of the file would raise a signal that ends the
// program.
class ArchiveWindow {
public:
    ArchiveWindow(int fd, qint64 size) : m_fd(fd), m_size(size) {}

    // The `length` bytes at `at`, good until the next call; none when the file does not hold them all.
    const uchar* at(qint64 at, qint64 length) {
        if (at < 0 || length < 0 || length > kWindow || at > m_size - length)
            return nullptr;
        if (at < m_start || at + length > m_start + m_held) {
            m_start = at;
            m_held = 0;
            const qint64 wanted = std::min(kWindow, m_size - at);
            while (m_held < wanted) {
                const ssize_t read = ::pread(m_fd, m_bytes.data() + m_held, size_t(wanted - m_held), off_t(at + m_held));
                if (read < 0 && errno == EINTR)
                    continue;
                if (read <= 0) {
                    m_held = 0;
                    return nullptr;
                }
                m_held += read;
            }
        }
        return m_bytes.data() + (at - m_start);
    }

private:
    static constexpr qint64 kWindow = 64 * 1024;

    int m_fd;
    qint64 m_size;
    std::vector<uchar> m_bytes = std::vector<uchar>(size_t(kWindow));
    qint64 m_start = 0;
    qint64 m_held = 0;
};

quint64 littleEndian(const uchar* at, int bytes) {
    quint64 value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = (value << 8) | at[i];
    return value;
}

bool isSignature(const uchar* at, const char* signature) { return std::memcmp(at, signature, 4) == 0; }

// Whether the zip's central directory is one a release may have: exactly the records its end record says, where it
// says, and no more than a release holds. The archive library reads the whole directory into memory before it hands
// out the first entry, and it reads records until it meets an end record, whatever count that record gives; so the
// records it will read are walked here first, found as it finds them, and the walk stops as soon as they are more than
// they may be. Where the library could take another directory than the one walked here, the archive is refused.
bool directoryIsBounded(int fd) {
    // How much of the tail the library searches for its end record.
    constexpr qint64 kTailSearched = 16 * 1024;
    // The largest zip64 end record the library reads: past it, it goes back to the classic end record's directory.
    constexpr quint64 kMostEnd64Bytes = 16 * 1024;
    constexpr qint64 kEndBytes = 22;
    constexpr qint64 kLocatorBytes = 20;
    constexpr qint64 kEnd64Bytes = 56;
    constexpr qint64 kRecordBytes = 46;
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size < kEndBytes)
        return false;
    const qint64 size = status.st_size;
    ArchiveWindow file(fd, size);

    // The last end record within the tail, the one the library takes.
    const qint64 searchedFrom = size - std::min(kTailSearched, size);
    const uchar* tail = file.at(searchedFrom, size - searchedFrom);
    if (!tail)
        return false;
    qint64 end = size - kEndBytes;
    while (end > searchedFrom && !isSignature(tail + (end - searchedFrom), "PK\x05\x06"))
        --end;
    if (end <= searchedFrom)
        return false;
    const uchar* record = tail + (end - searchedFrom);
    // One volume, the whole directory on it, and a comment (if any) that runs to the end of the file.
    if (littleEndian(record + 4, 2) != 0 || littleEndian(record + 6, 2) != 0 ||
        littleEndian(record + 8, 2) != littleEndian(record + 10, 2) ||
        qint64(littleEndian(record + 20, 2)) != size - end - kEndBytes)
        return false;
    quint64 entries = littleEndian(record + 10, 2);
    quint64 directorySize = littleEndian(record + 12, 4);
    quint64 directoryAt = littleEndian(record + 16, 4);
    qint64 recordsEnd = end;

    // A zip64 locator just before it leads to the zip64 end record, which the library then takes instead; it looks
    // for the locator only within the tail it searched, so one just before that tail is refused.
    const qint64 locatorAt = end - kLocatorBytes;
    if (locatorAt >= searchedFrom && isSignature(tail + (locatorAt - searchedFrom), "PK\x06\x07")) {
        const uchar* locator = tail + (locatorAt - searchedFrom);
        const quint64 end64 = littleEndian(locator + 8, 8);
        if (littleEndian(locator + 4, 4) != 0 || littleEndian(locator + 16, 4) != 1 || locatorAt < kEnd64Bytes ||
            end64 > quint64(locatorAt - kEnd64Bytes))
            return false;
        // The record runs to the locator, and no further than the library reads one.
        const quint64 end64Bytes = quint64(locatorAt) - end64;
        const uchar* end64Record = end64Bytes <= kMostEnd64Bytes ? file.at(qint64(end64), kEnd64Bytes) : nullptr;
        if (!end64Record || !isSignature(end64Record, "PK\x06\x06") ||
            littleEndian(end64Record + 4, 8) != end64Bytes - 12 || littleEndian(end64Record + 16, 4) != 0 ||
            littleEndian(end64Record + 20, 4) != 0 ||
            littleEndian(end64Record + 24, 8) != littleEndian(end64Record + 32, 8))
            return false;
        entries = littleEndian(end64Record + 32, 8);
        directorySize = littleEndian(end64Record + 40, 8);
        directoryAt = littleEndian(end64Record + 48, 8);
        recordsEnd = qint64(end64);
    } else if (locatorAt >= 0 && locatorAt < searchedFrom) {
        const uchar* before = file.at(locatorAt, 4);
        if (!before || isSignature(before, "PK\x06\x07"))
            return false;
    }

    if (entries > quint64(kMostEntries) || directoryAt > quint64(recordsEnd) ||
        quint64(recordsEnd) - directoryAt != directorySize)
        return false;
    qint64 at = qint64(directoryAt);
    quint64 walked = 0;
    while (at < recordsEnd) {
        if (walked == entries || recordsEnd - at < kRecordBytes)
            return false;
        const uchar* central = file.at(at, kRecordBytes);
        if (!central || !isSignature(central, "PK\x01\x02"))
            return false;
        // A record: its fixed part, then its name, extra field and comment.
        at += kRecordBytes +
              qint64(littleEndian(central + 28, 2) + littleEndian(central + 30, 2) + littleEndian(central + 32, 2));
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
