#pragma once

#include "support/TestSupport.h"

#include <QDBusConnection>
#include <QProcess>
#include <QString>

#include <gtest/gtest.h>

namespace ombrix::test {

// A session bus of the test's own: a bus daemon started for it and stopped with it, so what the test owns and calls
// on the bus meets no other program. It starts no program either: a name the test has not taken yet stays free,
// where a desktop's session bus would start the machine's own service for it.
class PrivateBus {
public:
    PrivateBus() {
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--config-file=") + fixturePath(QStringLiteral("private-bus.conf")),
                        QStringLiteral("--nofork"), QStringLiteral("--print-address")});
        if (!m_daemon.waitForStarted(5000) || !m_daemon.waitForReadyRead(5000)) {
            ADD_FAILURE() << "no bus daemon";
            return;
        }
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    }
    ~PrivateBus() {
        for (const QString& name : m_names)
            QDBusConnection::disconnectFromBus(name);
        m_daemon.terminate();
        m_daemon.waitForFinished(5000);
    }
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    // The address to hand to other processes as DBUS_SESSION_BUS_ADDRESS.
    const QString& address() const { return m_address; }

    // A new connection to the bus, as a separate program would have.
    QDBusConnection connect() {
        const QString name = QStringLiteral("private-bus-%1-%2").arg(quintptr(this)).arg(m_names.size());
        m_names << name;
        return QDBusConnection::connectToBus(m_address, name);
    }

private:
    QProcess m_daemon;
    QString m_address;
    QStringList m_names;
};

} // namespace ombrix::test
