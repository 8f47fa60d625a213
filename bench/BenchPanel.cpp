/*
 * Runs a private D-Bus session bus for a benchmark and, when asked, the status host on that bus.
 * The constructor starts dbus-daemon, takes the bus address from its first line of output, then
 * starts the host with that address and the offscreen platform and waits for its "ready" line. Any
 * failure leaves a message in m_failure rather than throwing. connect hands out named connections
 * that are kept for disconnecting later, and the destructor ends the host, drops those
 * connections, and only then stops the daemon.
 */
#include "BenchPanel.h"

#include <QFile>
#include <QProcessEnvironment>

namespace ombrix::bench {

namespace {

// The single limit for every start, read and finish wait: 10 seconds.
constexpr int kStartMs = 10000;

// A process's time on the processors so far, in seconds: the scheduler's own count, in nanoseconds.
double cpuSecondsOf(qint64 pid) {
    // processId gives 0 for a process that is not running, and that counts as no time.
    if (pid <= 0)
        return 0;
    QFile stat(QStringLiteral("/proc/%1/schedstat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    // The first field of schedstat is time on the processor in nanoseconds. For example,
    // "2500000000 …" gives 2.5. An empty read converts to 0.
    return stat.readAll().split(' ').value(0).toDouble() / 1e9;
}

} // namespace

BenchPanel::BenchPanel(Host host) {
    m_daemon.start(QStringLiteral("dbus-daemon"),
                   {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")});
    if (!m_daemon.waitForStarted(kStartMs) || !m_daemon.waitForReadyRead(kStartMs)) {
        m_failure = QStringLiteral("no bus daemon");
        return;
    }
    // With --print-address, the daemon's first line is the bus address.
    m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    if (host == Host::none)
        return;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    m_host.setProcessEnvironment(environment);
    m_host.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_host.start(QStringLiteral(OMBRIX_BENCH_BINARIES "/status_host"), {});
    if (!m_host.waitForStarted(kStartMs) || !m_host.waitForReadyRead(kStartMs) ||
        m_host.readLine().trimmed() != "ready")
        m_failure = QStringLiteral("the status host did not start");
}

BenchPanel::~BenchPanel() {
    endHost();
    for (const QString& name : m_names)
        QDBusConnection::disconnectFromBus(name);
    m_daemon.terminate();
    m_daemon.waitForFinished(kStartMs);
}

QDBusConnection BenchPanel::connect() {
    // Names are unique per panel and per call. A panel's second connection ends in "-1".
    const QString name = QStringLiteral("bench-panel-%1-%2").arg(quintptr(this)).arg(m_names.size());
    m_names << name;
    return QDBusConnection::connectToBus(m_address, name);
}

double BenchPanel::othersCpuSeconds() const {
    return cpuSecondsOf(m_daemon.processId()) + cpuSecondsOf(m_host.processId());
}

QMap<QString, int> BenchPanel::endHost() {
    QMap<QString, int> heard;
    if (m_host.state() == QProcess::NotRunning)
        return heard;
    // The host is asked to exit first and is killed only if it is still running after 10 seconds.
    m_host.terminate();
    if (!m_host.waitForFinished(kStartMs)) {
        m_host.kill();
        m_host.waitForFinished(kStartMs);
    }
    // "heard NAME=N NAME=N … read=N failed=N", after the lines the host printed while it ran.
    for (const QByteArray& line : m_host.readAllStandardOutput().split('\n')) {
        if (!line.startsWith("heard "))
            continue;
        // "read=12" becomes read → 12. Figures without '=' or starting with it are skipped, and a
        // repeated name keeps the last value.
        for (const QByteArray& figure : line.mid(6).split(' ')) {
            const qsizetype equals = figure.indexOf('=');
            if (equals > 0)
                heard.insert(QString::fromUtf8(figure.left(equals)), figure.mid(equals + 1).toInt());
        }
    }
    return heard;
}

} // namespace ombrix::bench
