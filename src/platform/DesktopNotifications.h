#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>

namespace ombrix {

// System notifications through the desktop's notification server on the session bus. Posting never waits and has
// no failure path: with no server, nothing shows.
//
// An engine may post far faster than a server shows: only a few calls await the server's answer at a time, the next
// posts wait their turn in a bounded queue, and what does not fit there is dropped, said once in the log for each
// time the server falls that far behind.
class DesktopNotifications : public QObject {
    Q_OBJECT
public:
    static inline const QString kService = QStringLiteral("org.freedesktop.Notifications");
    static inline const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
    static inline const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
    static inline const QString kApplicationName = QStringLiteral("Ombrix");
    // The action a server runs when the notification itself is clicked.
    static inline const QString kDefaultAction = QStringLiteral("default");

    // One notification as the server is asked to show it.
    struct Notice {
        QString title;
        QString body;
        // The notification it takes the place of; 0 for a new one.
        quint32 replaces = 0;
        // Pairs of an action's key and its label.
        QStringList actions;
        // Milliseconds; -1 leaves it to the server, 0 keeps it until it is closed.
        qint32 timeout = -1;
    };

    // Calls awaiting the server's answer at most.
    static constexpr int kInFlightBound = 8;
    // Posts waiting their turn at most, and the text they may hold together (UTF-16 units of titles and bodies).
    static constexpr qsizetype kWaitingBound = 1024;
    static constexpr qsizetype kWaitingText = 512 * 1024;
    static inline const QString kDroppedLine =
        QStringLiteral("ombrix: notifications come faster than the desktop shows them; some are dropped");

    explicit DesktopNotifications(QDBusConnection bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);

    // `title` becomes the summary, which servers never read as markup; the body is escaped, because servers may.
    void post(const QString& title, const QString& body);
    // Posts `notice`; `posted` gets the number the server gave it, once it answers (never without a server).
    void post(const Notice& notice, std::function<void(quint32 id)> posted);
    void close(quint32 id);

    // Calls that await the server's answer, and posts waiting their turn.
    int inFlight() const { return m_inFlight; }
    qsizetype waiting() const { return m_waiting.size(); }

    // The body as sent: every character a server could take for markup written as an entity.
    static QString escaped(const QString& body);

signals:
    // The user chose an action of a notification (`kDefaultAction` for the notification itself).
    void actionInvoked(quint32 id, const QString& key);
    // A notification left the screen, for whatever reason.
    void closed(quint32 id);

private slots:
    void onActionInvoked(uint id, const QString& key);
    void onClosed(uint id, uint reason);

private:
    struct Post {
        Notice notice;
        std::function<void(quint32 id)> posted;
    };

    void send(Post post);
    void answered();

    QDBusConnection m_bus;
    int m_inFlight = 0;
    std::deque<Post> m_waiting;
    qsizetype m_waitingText = 0;
    // Posts are being dropped; said once until the queue has emptied again.
    bool m_dropping = false;
};

} // namespace ombrix
