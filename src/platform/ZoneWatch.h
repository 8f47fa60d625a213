#pragma once

#include "foundation/AccountsClock.h"
#include "foundation/CancelToken.h"
#include "foundation/Lifetime.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QSocketNotifier;

namespace ombrix {

// Tells when the system's time zone may have changed: inotify reports a rewrite or a replacement of /etc/localtime as
// it happens. Where inotify cannot be had (the user's instances are all taken, fs.inotify.max_user_instances, or its
// watches), the file is looked at again once a minute and when the computer wakes (logind's PrepareForSleep on the
// system bus, where there is one), and the log says once why: never the look every second that Qt's file watch falls
// back to, which would wake the program sixty times a minute for as long as it runs. Main thread.
class ZoneWatch : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        // The zone file. Its folder is watched too: a zone change usually replaces the link rather than rewrites it.
        QString file = QStringLiteral("/etc/localtime");
        // Told on each change seen.
        std::function<void()> changed;
        // Opens an inotify instance: its descriptor, or -1 with errno saying why.
        std::function<int()> inotify;
        std::shared_ptr<AccountsClock> clock = AccountsClock::system();
        // The bus where logind says the computer woke; asked only when inotify cannot be had.
        std::function<QDBusConnection()> bus = [] { return QDBusConnection::systemBus(); };
    };

    // How often the file is looked at without inotify.
    static constexpr std::chrono::minutes kLookAgain{1};

    explicit ZoneWatch(Hooks hooks, QObject* parent = nullptr);
    ~ZoneWatch() override;

    // The program's watch, made once on the calling thread's event loop (the main thread's), telling `LocalZone`.
    static void start();

    // Whether the file is looked at at a pace, inotify not being had.
    bool paced() const { return m_paced.has_value(); }

private slots:
    void prepareForSleep(bool sleeping);

private:
    // What the file is seen to be: where its link leads and what it holds, told apart by identity and time.
    struct Seen {
        bool exists = false;
        QByteArray target;
        quint64 device = 0;
        quint64 node = 0;
        qint64 size = 0;
        qint64 modified = 0;
        qint64 changedAt = 0;
        friend bool operator==(const Seen&, const Seen&) = default;
    };

    bool watchWithInotify();
    void watchFile();
    void readEvents();
    void tell();
    void pace(const QString& why);
    QCoro::Task<> lookEveryMinute(CancelToken token);
    void look();
    Seen see() const;

    Hooks m_hooks;
    int m_inotify = -1;
    int m_folderWatch = -1;
    int m_fileWatch = -1;
    QSocketNotifier* m_notifier = nullptr;
    std::optional<CancelToken> m_paced;
    Seen m_seen;
    Lifetime m_life;
};

} // namespace ombrix
