#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace ombrix {

// Where another process may ask the running instance to write an image: a new file in the system's shared temporary
// folder. The folder is writable by every user, so the path is judged by where it really leads and the file is made
// so that nothing already there, a link least of all, can be written through.
class CaptureFile {
public:
    static inline const QString kFolder = QStringLiteral("/tmp");

    // A path under "/tmp/" ending ".png" whose folder, links resolved, is "/tmp" or lies under it, and where
    // nothing exists yet (not even a dangling link). Answers the path in that resolved folder.
    static std::optional<QString> accept(const QString& path);

    // Creates the file (accepted anew at this moment) only when nothing is there, readable and writable by the user
    // alone, and writes `data`. Answers the reason when it could not; a file half written is taken away.
    static std::optional<QString> write(const QString& path, const QByteArray& data);
};

} // namespace ombrix
