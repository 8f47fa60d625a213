#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

namespace ombrix::test {

QString fixturePath(const QString& name) { return QStringLiteral(OMBRIX_TEST_FIXTURES "/") + name; }

QByteArray readFixture(const QString& name) {
    QFile file(fixturePath(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return file.readAll();
}

QString outputPath(const QString& name) {
    const QString path = QStringLiteral(OMBRIX_TEST_OUTPUT "/") + name;
    QDir().mkpath(QFileInfo(path).absolutePath());
    return path;
}

QString tallyportPath() { return QStringLiteral(OMBRIX_BUILD_BIN "/tallyport"); }
QString resourcesDirectory() { return QStringLiteral(OMBRIX_BUILD_RESOURCES); }

bool spinUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    QDeadlineTimer deadline(limit);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::msleep(1);
    }
    return true;
}

} // namespace ombrix::test
