/*
 * Starts Xvfb with -displayfd 1, so it writes the display number it picks as a line on its
 * standard output, waits through spinUntil for that line and keeps it as the display; each failure
 * leaves a reason in m_missing instead. The destructor ends a running server, by force if it
 * lingers.
 */
#include "support/XvfbServer.h"

#include "support/TestSupport.h"

#include <QStandardPaths>

namespace ombrix::test {

XvfbServer::XvfbServer(const QSize& size, std::chrono::milliseconds limit) {
    const QString program = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (program.isEmpty()) {
        m_missing = QStringLiteral("Xvfb is not installed");
        return;
    }
    // Its display number comes on its standard output.
    m_process.start(program, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                              QStringLiteral("0"), QStringLiteral("%1x%2x24").arg(size.width()).arg(size.height()),
                              QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    // The wait also ends when Xvfb exits early, which the second check turns into a failure.
    if (!spinUntil([&] { return m_process.canReadLine() || m_process.state() == QProcess::NotRunning; }, limit) ||
        !m_process.canReadLine()) {
        m_missing = QStringLiteral("Xvfb did not start");
        return;
    }
    // A line reading 5 becomes ":5".
    m_display = QLatin1Char(':') + QString::fromLatin1(m_process.readLine()).trimmed();
}

XvfbServer::~XvfbServer() {
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

} // namespace ombrix::test
