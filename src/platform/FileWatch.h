#pragma once

#include "foundation/AccountsClock.h"
#include "foundation/CancelToken.h"
#include "foundation/Lifetime.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <QCoroTask>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QSocketNotifier;

namespace ombrix {

// Tells when a file the program follows may have changed. inotify reports a rewrite, a replacement or a removal of
// the file as it happens, and its making in its folder, or in the nearest folder above it that there is while its
// own is not made yet. Where inotify cannot be had (the user's instances are all taken, fs.inotify.max_user_instances,
// or its watches), the file is looked at again once a minute, when the computer wakes (logind's PrepareForSleep on the
// system bus, where there is one) and when the program says it changed the file itself, and the log says why once a
// run: never the look every second that Qt's file watch falls back to, which would wake the program sixty times a
// minute for as long as it runs. Every file watch of the program is one of these. Main thread.
class FileWatch : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        // The file; a link is followed, and where it leads is part of what it is seen to be.
        QString file;
        // Told on each change seen.
        std::function<void()> changed;
        // Opens an inotify instance: its descriptor, or -1 with errno saying why.
        std::function<int()> inotify;
        std::shared_ptr<AccountsClock> clock = AccountsClock::system();
        // The bus where logind says the computer woke; asked only when inotify cannot be had.
        std::function<QDBusConnection()> bus = [] { return QDBusConnection::systemBus(); };
        // Whether the log said already why files are looked at at a pace: the run's, whichever watch paces first.
        std::shared_ptr<std::atomic<bool>> said = saidThisRun();
    };

    // How often the file is looked at without inotify.
    static constexpr std::chrono::minutes kLookAgain{1};

    explicit FileWatch(Hooks hooks, QObject* parent = nullptr);
    ~FileWatch() override;

    // A watch of `file` on the application's event loop, telling `changed`; gone once the application is about to
    // quit, its event loop over (the minute's wait, cancelled then, ends at once). None when there is no application
    // or the caller is not on its thread.
    static FileWatch* follow(const QString& file, std::function<void()> changed);

    QString file() const { return m_hooks.file; }
    // Whether the file is looked at at a pace, inotify not being had.
    bool paced() const { return m_paced.has_value(); }
    // The program changed the file itself: without inotify it is looked at now (inotify reports the change anyway).
    void look();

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

    static std::shared_ptr<std::atomic<bool>> saidThisRun();

    int watchFolder();
    void watchFile();
    void readEvents();
    void tell();
    void pace(const QString& why);
    QCoro::Task<> lookEveryMinute(CancelToken token);
    Seen see() const;

    Hooks m_hooks;
    int m_inotify = -1;
    // The file's folder, or the nearest one above it that there is, and the name in it that leads to the file.
    int m_folderWatch = -1;
    QByteArray m_folderName;
    int m_fileWatch = -1;
    QSocketNotifier* m_notifier = nullptr;
    std::optional<CancelToken> m_paced;
    Seen m_seen;
    Lifetime m_life;
};

} // namespace ombrix
