#pragma once

#include "platform/SystemLog.h"

#include <QStringList>

#include <mutex>

namespace ombrix::test {

// What the program writes to the system log while it lives, from whichever thread; the system log again after.
class LoggedLines {
public:
    LoggedLines() {
        SystemLog::setSink([this](const QString& line) {
            const std::lock_guard locked(m_lock);
            m_lines << line;
        });
    }
    ~LoggedLines() { SystemLog::setSink({}); }
    LoggedLines(const LoggedLines&) = delete;
    LoggedLines& operator=(const LoggedLines&) = delete;

    QStringList lines() const {
        const std::lock_guard locked(m_lock);
        return m_lines;
    }

private:
    mutable std::mutex m_lock;
    QStringList m_lines;
};

} // namespace ombrix::test
