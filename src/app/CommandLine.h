#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

namespace ombrix {

// What the process arguments ask for. Flags match whole arguments exactly; a flag's value is the argument that
// follows it, whatever it looks like; a flag that is the last argument is ignored. The first element (the program
// path) takes part in the matching like every other argument.
struct CommandLine {
    struct Version {};
    struct Capture {
        QString path;
    };
    struct Screenshots {
        QString stateFile;
        QString output;
        std::optional<QString> appearance;
    };
    struct Film {
        QString output;
    };
    struct Application {};
    using Mode = std::variant<Version, Capture, Screenshots, Film, Application>;

    // The modes are tried in a fixed order: version, capture, screenshots, film, then the application.
    static Mode mode(const QStringList& arguments);
    static bool asksVersion(const QStringList& arguments);
};

} // namespace ombrix
