#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

namespace ombrix {

// What the file system says of a file's contents without reading them: a file written again, or another put in its
// place, has another stamp. Asked where reading a file again at each use would cost far more, to know whether what
// was read of it still holds.
struct FileStamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedNs = 0;
    std::int64_t changedNs = 0;

    // The stamp of what stands at `path`, a link followed; none when nothing does.
    static std::optional<FileStamp> of(const QString& path);

    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// Files the program reads only where a regular file (or a link to one) stands: opening a named pipe to read waits
// until someone writes into it, and a device or a socket has no end to read to; either would hold the thread that
// reads for good. Whatever stands there instead is left alone and said once a run in the system log, with what the
// program does without the file.
class RegularFile {
public:
    // Whether something other than a regular file stands at `path` (nothing at all is no refusal); said as above,
    // `instead` telling what is done without the file.
    static bool refuses(const QString& path, const QString& instead);
    // At most the first `limit` bytes of the file at `path`; none when nothing can be read there or when something
    // other than a regular file stands there (said as above).
    static std::optional<QByteArray> read(const QString& path, qsizetype limit, const QString& instead);
};

} // namespace ombrix
