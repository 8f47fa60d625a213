#pragma once

#include <QString>

#include <functional>

namespace ombrix {

// The system log: each line goes to syslog(3) as given and, the same, to standard error.
class SystemLog {
public:
    using Sink = std::function<void(const QString&)>;

    static void write(const QString& line);
    // Tests read what would have been logged; an empty sink restores the system log.
    static void setSink(Sink sink);
};

} // namespace ombrix
