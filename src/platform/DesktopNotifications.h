#pragma once

#include <QDBusConnection>
#include <QString>

namespace ombrix {

// System notifications through the desktop's notification server on the session bus. Posting never waits and has
// no failure path: with no server, nothing shows.
class DesktopNotifications {
public:
    static inline const QString kService = QStringLiteral("org.freedesktop.Notifications");
    static inline const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
    static inline const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
    static inline const QString kApplicationName = QStringLiteral("Ombrix");

    explicit DesktopNotifications(QDBusConnection bus = QDBusConnection::sessionBus());

    // `title` becomes the summary, which servers never read as markup; the body is escaped, because servers may.
    void post(const QString& title, const QString& body);

    // The body as sent: every character a server could take for markup written as an entity.
    static QString escaped(const QString& body);

private:
    QDBusConnection m_bus;
};

} // namespace ombrix
