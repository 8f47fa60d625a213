#pragma once

#include <QProcess>
#include <QSize>
#include <QString>

#include <chrono>

namespace ombrix::test {

// An X server of the test's own (Xvfb) with one screen of `size` in 24-bit colour, ended with it. The server picks its
// display number itself among those no other server holds, so that tests and benchmarks running at once never share
// a screen, and says it once it takes connections.
class XvfbServer {
public:
    explicit XvfbServer(const QSize& size, std::chrono::milliseconds limit = std::chrono::seconds(20));
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // Why there is no server: Xvfb is not installed, or it did not start within the limit; empty once it is up.
    const QString& missing() const { return m_missing; }
    // Its display (such as ":5") once it is up.
    const QString& display() const { return m_display; }

private:
    QProcess m_process;
    QString m_missing;
    QString m_display;
};

} // namespace ombrix::test
