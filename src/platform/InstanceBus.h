#pragma once

#include <QString>

#include <optional>

namespace ombrix {

// The session-bus stand-in for the distributed notifications between two copies of the program. The running
// instance owns the bus name (the bundle identifier fixed at build time); the open and capture requests are calls
// on that name, posted without waiting for an answer.
class InstanceBus {
public:
    static QString serviceName();   // the bundle identifier fixed at build time
    static QString objectPath();    // "/"
    static QString interfaceName(); // the bundle identifier fixed at build time
    static QString openMember();    // "open"
    static QString captureMember(); // "capture"

    // `object` is the running bundle's identifier (absent when it has none): the receiver accepts only its own.
    static void postOpen(const std::optional<QString>& object);
    static void postCapture(const std::optional<QString>& object, const QString& path);
};

} // namespace ombrix
