#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QVariant>

#include <optional>

namespace ombrix::test {

// The desktop portal's settings as a desktop runs them: Read answers from its table (wrapped twice, as the older
// method does; an unknown setting is refused), and a change is announced with SettingChanged.
class FakeSettingsPortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    // Takes the portal's name and object on `connection`; answers whether both could be had.
    bool serve(QDBusConnection connection);

    QMap<QPair<QString, QString>, QVariant> settings;

    // Sets a setting and announces the change.
    void change(const QString& group, const QString& key, const QVariant& value);

    // When set, the next Read of that setting is answered with the value it had, but only after the setting has
    // switched to this one and the switch has been told: the answer reaches the reader after a newer switch.
    std::optional<QVariant> switchBeforeAnswering;

public slots:
    QDBusVariant Read(const QString& group, const QString& key, const QDBusMessage& message);

signals:
    // A Read has been answered (or refused); not on the bus.
    void answered(const QString& group, const QString& key);

private:
    QDBusConnection m_connection{QString()};
};

} // namespace ombrix::test
