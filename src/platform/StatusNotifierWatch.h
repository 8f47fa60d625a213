#pragma once

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QObject>
#include <QString>

namespace ombrix {

// Follows the desktop's StatusNotifier watcher on the session bus, as a panel that starts, stops and restarts shows
// it: a tray host that shows items on the bus is there while a watcher holds its name and says a host registered
// with it. Main thread only.
class StatusNotifierWatch : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kWatcher = "org.kde.StatusNotifierWatcher";
    static constexpr const char* kWatcherPath = "/StatusNotifierWatcher";

    explicit StatusNotifierWatch(QDBusConnection connection, QObject* parent = nullptr);

    // Asks now, and again whenever a watcher takes the name or a host registers with it.
    void start();

signals:
    // A watcher with a host is there; `watcher` is its connection's unique name, which changes when it restarts.
    void hostFound(const QString& watcher);
    // The first question found no watcher, or one without a host.
    void noHost();

private slots:
    void ask();

private:

    QDBusConnection m_connection;
    QDBusServiceWatcher m_names;
    bool m_answered = false;
};

} // namespace ombrix
