#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

namespace ombrix::test {

// A notification server that writes down what it is asked to show and close, and clicks and closes notifications
// as a user would. While `holding`, it answers no call until told to, as a server that falls behind.
class FakeNotificationServer : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Shown {
        QString application;
        quint32 replaces = 0;
        QString icon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        qint32 timeout = 0;
        quint32 id = 0; // what the server answered
    };

    // Takes the server's name and object on `connection`; answers whether both could be had.
    bool serve(QDBusConnection connection);

    QList<Shown> shown;
    QList<quint32> closedByCaller;
    bool holding = false;

    // Calls written down but not answered yet.
    qsizetype held() const { return m_held.size(); }
    void answerHeld();

    // What the user does to a notification on the screen.
    void click(quint32 id, const QString& key) { emit ActionInvoked(id, key); }
    void dismissByUser(quint32 id) { emit NotificationClosed(id, 2); }

public slots:
    uint Notify(const QString& application, uint replaces, const QString& icon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int timeout);
    void CloseNotification(uint id);
    QStringList GetCapabilities() { return {QStringLiteral("body"), QStringLiteral("actions")}; }

signals:
    void ActionInvoked(uint id, const QString& key);
    void NotificationClosed(uint id, uint reason);

private:
    quint32 m_last = 0;
    QDBusConnection m_connection{QString()};
    QList<std::pair<QDBusMessage, quint32>> m_held;
};

} // namespace ombrix::test
