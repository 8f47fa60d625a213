#pragma once

#include "platform/XdgFolders.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace ombrix {

// The user's trash, laid out as every freedesktop desktop reads it: `Trash/files` holds what was thrown
// away and `Trash/info` one `.trashinfo` per item, saying where it was and when it went, so that the desktop's file
// manager can show it and put it back. An item on another mount than the home trash goes to that mount's
// `.Trash-$uid` at its top, laid out the same.
class Trash {
public:
    // The trash under `dataHome` ($XDG_DATA_HOME); folders that are missing are made, private to the user.
    explicit Trash(QString dataHome = XdgFolders().dataHome());

    // Moves the file or folder at `path` into the trash at `when`; answers why it could not, the item then left where
    // it was. An item on another mount whose trash cannot be made or used is answered as one that cannot move
    // across mounts.
    std::optional<QString> move(const QString& path, const QDateTime& when = QDateTime::currentDateTime()) const;

private:
    QString m_dataHome;
};

} // namespace ombrix
