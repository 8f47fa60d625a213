#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace ombrix {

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
