#pragma once

#include <QDBusConnection>
#include <QMap>
#include <QProcess>
#include <QString>

namespace ombrix::bench {

// The panel a benchmark's status item finds: a session bus of the benchmark's own, started for it and stopped with
// it, either bare (no watcher: the item stands in Qt's tray icon, which shows nowhere offscreen) or with the host of
// bench/statushost, which reads the item and its exported menu as a panel that shows them does.
class BenchPanel {
public:
    enum class Host { none, reading };

    explicit BenchPanel(Host host);
    ~BenchPanel();
    BenchPanel(const BenchPanel&) = delete;
    BenchPanel& operator=(const BenchPanel&) = delete;

    // Empty once the bus (and the host) run; else what failed.
    const QString& failure() const { return m_failure; }
    // A new connection to the bus, as the program's own.
    QDBusConnection connect();

    // The time the bus daemon and the host have spent on the processors so far, in seconds.
    double othersCpuSeconds() const;
    // Ends the host and answers what it heard and read: each signal's count by its name, and "read" and "failed"
    // (the reads answered and refused). Empty without a host.
    QMap<QString, int> endHost();

private:
    QProcess m_daemon;
    QProcess m_host;
    QString m_address;
    QString m_failure;
    QStringList m_names;
};

} // namespace ombrix::bench
