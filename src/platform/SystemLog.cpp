#include "platform/SystemLog.h"

#include <QMutex>

#include <cstdio>
#include <syslog.h>

namespace ombrix {

namespace {

QMutex& sinkLock() {
    static QMutex lock;
    return lock;
}

SystemLog::Sink& sink() {
    static SystemLog::Sink current;
    return current;
}

} // namespace

void SystemLog::write(const QString& line) {
    {
        QMutexLocker locker(&sinkLock());
        if (sink()) {
            sink()(line);
            return;
        }
    }
    static const bool opened = [] {
        openlog("tallyport", LOG_PID, LOG_USER);
        return true;
    }();
    (void)opened;
    const QByteArray bytes = line.toUtf8();
    syslog(LOG_NOTICE, "%s", bytes.constData());
    std::fprintf(stderr, "%s\n", bytes.constData());
    std::fflush(stderr);
}

void SystemLog::setSink(Sink replacement) {
    QMutexLocker locker(&sinkLock());
    sink() = std::move(replacement);
}

} // namespace ombrix
