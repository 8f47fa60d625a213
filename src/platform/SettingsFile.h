#pragma once

#include <QString>

#include <memory>

class QSettings;

namespace ombrix {

// Settings kept in an INI file (the user defaults among them), opened only where a file can be read: QSettings reads
// its file as it is made and again as it saves, and a pipe in the file's place would hold the thread that opens it
// until someone writes into the pipe.
class SettingsFile {
public:
    // The settings of the INI file at `path`. When something other than a regular file (or a link to one) stands
    // there (a pipe, a folder, a socket), it is left alone and said once in the system log, and the settings live in
    // memory for the run, as those of a file that cannot be read as INI do: read as none, and never written there.
    static std::unique_ptr<QSettings> open(const QString& path);
};

} // namespace ombrix
