// The panel of the benchmarks that need a StatusNotifier host (bench/idle-memory.sh with OMBRIX_BENCH_HOST=1, the
// hosted frame benchmarks): it owns org.kde.StatusNotifierWatcher on the session bus named by
// DBUS_SESSION_BUS_ADDRESS, says that a host is registered, and reads each item that registers as a panel that shows
// it does: every property at once and its exported menu's whole layout, then the icon again on NewIcon, the tooltip
// on NewToolTip, the title on NewTitle, every property on NewStatus, and the layout again on LayoutUpdated.
//
// It prints "ready" once it owns the name and "item SERVICE PATH" for each item that registers; on SIGTERM it
// prints what it heard and read, "heard NewIcon=N NewToolTip=N … read=N failed=N", and ends.
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QHash>
#include <QMap>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <functional>
#include <unistd.h>

namespace {

// Serves both as the interface the item's signals are matched on and as the interface named in
// each Properties Get and GetAll call.
const QString kItem = QStringLiteral("org.kde.StatusNotifierItem");
const QString kMenu = QStringLiteral("com.canonical.dbusmenu");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");

// Write end of the stop pipe; main sets it before installing the SIGTERM handler, so the handler
// never writes to -1.
int g_stopWrite = -1;

// The handler only writes one byte, which is async-signal-safe; the socket notifier in main sees
// it and quits the event loop, so the report is printed on the main thread after exec returns.
extern "C" void onTerm(int) {
    const char stop = 1;
    (void)!write(g_stopWrite, &stop, 1);
}

// Exported as the watcher, it keys each registered item by its connection's unique name, answers
// its signals with asynchronous Properties or dbusmenu calls, and counts every signal heard and
// every call answered or failed for the final report.
class StatusHost : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)
public:
    explicit StatusHost(QDBusConnection bus) : m_bus(std::move(bus)) {}

    // Stops at the first step that fails; the host name carries the process id, as in
    // org.kde.StatusNotifierHost-4242.
    bool serve() {
        return m_bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), this,
                                    QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals |
                                        QDBusConnection::ExportAllProperties) &&
               m_bus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher")) &&
               m_bus.registerService(QStringLiteral("org.kde.StatusNotifierHost-%1").arg(getpid()));
    }

    // Always true, so a host is reported as present without any RegisterStatusNotifierHost call.
    bool hostRegistered() const { return true; }
    int protocolVersion() const { return 0; }
    // Each entry is the service followed by the path, as in ":1.42/StatusNotifierItem"; the order
    // follows the hash, not registration.
    QStringList items() const {
        QStringList names;
        for (const Item& item : m_items)
            names << item.service + item.path;
        return names;
    }

    // Signal counts come out sorted by name, since m_heard is a QMap.
    void report() const {
        std::printf("heard");
        for (auto heard = m_heard.cbegin(); heard != m_heard.cend(); ++heard)
            std::printf(" %s=%d", qPrintable(heard.key()), heard.value());
        std::printf(" read=%d failed=%d\n", m_read, m_failed);
        std::fflush(stdout);
    }

public slots:
    // Qt D-Bus fills the trailing QDBusMessage with the incoming call; it is not part of the
    // method's bus signature.
    void RegisterStatusNotifierItem(const QString& service, const QDBusMessage& message) {
        // An item names its bus name, or only its object path on the caller's connection.
        const bool byPath = service.startsWith(QLatin1Char('/'));
        // A path-only registration takes the caller's unique name as its service; a bus name gets
        // the default item path.
        Item item{byPath ? message.service() : service, byPath ? service : QStringLiteral("/StatusNotifierItem"), {}};
        // A blocking lookup, so the item is keyed by the unique name its signals will carry even
        // when it registered under a well-known name.
        const QString owner = m_bus.interface()->serviceOwner(item.service).value();
        for (const char* name : {"NewIcon", "NewToolTip", "NewTitle", "NewStatus", "NewMenu", "NewAttentionIcon",
                                 "NewOverlayIcon"})
            m_bus.connect(item.service, item.path, kItem, QString::fromLatin1(name), this,
                          SLOT(heard(QDBusMessage)));
        m_items.insert(owner, item);
        std::printf("item %s %s\n", qPrintable(item.service), qPrintable(item.path));
        std::fflush(stdout);
        emit StatusNotifierItemRegistered(item.service + item.path);
        readAll(owner);
    }
    void RegisterStatusNotifierHost(const QString&) {}

    // Counts come first, so signals from senders that are not registered items are still counted
    // but read nothing.
    void heard(const QDBusMessage& signal) {
        ++m_heard[signal.member()];
        const auto item = m_items.constFind(signal.service());
        if (item == m_items.cend())
            return;
        const QString& member = signal.member();
        if (member == QStringLiteral("NewIcon"))
            read(*item, "IconPixmap");
        else if (member == QStringLiteral("NewToolTip"))
            read(*item, "ToolTip");
        else if (member == QStringLiteral("NewTitle"))
            read(*item, "Title");
        else if (member == QStringLiteral("LayoutUpdated"))
            readLayout(*item, signal.arguments().value(1).toInt());
        else if (member != QStringLiteral("ItemsPropertiesUpdated"))
            readAll(signal.service());
    }

signals:
    void StatusNotifierItemRegistered(const QString& service);
    void StatusNotifierItemUnregistered(const QString& service);
    void StatusNotifierHostRegistered();

private:
    struct Item {
        QString service;
        QString path;
        QString menu;
    };

    // The watcher is parented to this and deleted after its reply; each finished call counts once
    // as read or failed, and `then` runs only on success.
    void ask(const QDBusMessage& call, std::function<void(const QDBusMessage&)> then = {}) {
        auto* pending = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
        connect(pending, &QDBusPendingCallWatcher::finished, this, [this, pending, then = std::move(then)] {
            pending->deleteLater();
            if (pending->isError()) {
                ++m_failed;
                return;
            }
            ++m_read;
            if (then)
                then(pending->reply());
        });
    }

    void read(const Item& item, const char* property) {
        QDBusMessage get = QDBusMessage::createMethodCall(item.service, item.path, kProperties, QStringLiteral("Get"));
        get.setArguments({kItem, QString::fromLatin1(property)});
        ask(get);
    }

    // The reply handler captures the owner rather than the item reference, because inserting into
    // the hash before the reply arrives can move its entries.
    void readAll(const QString& owner) {
        const Item& item = m_items[owner];
        QDBusMessage get = QDBusMessage::createMethodCall(item.service, item.path, kProperties, QStringLiteral("GetAll"));
        get.setArguments({kItem});
        ask(get, [this, owner](const QDBusMessage& reply) {
            QVariantMap properties;
            reply.arguments().value(0).value<QDBusArgument>() >> properties;
            const QString menu = properties.value(QStringLiteral("Menu")).value<QDBusObjectPath>().path();
            Item& item = m_items[owner];
            // An unchanged menu path is skipped so that a later GetAll, from NewStatus for
            // instance, neither subscribes to the menu's signals twice nor re-reads its layout.
            if (menu.isEmpty() || menu == QStringLiteral("/NO_DBUSMENU") || menu == item.menu)
                return;
            item.menu = menu;
            for (const char* name : {"LayoutUpdated", "ItemsPropertiesUpdated"})
                m_bus.connect(item.service, item.menu, kMenu, QString::fromLatin1(name), this,
                              SLOT(heard(QDBusMessage)));
            // Parent 0 is the menu's root, so the first read takes the whole layout.
            readLayout(item, 0);
        });
    }

    // Does nothing until GetAll has given the item a menu path; depth -1 and an empty property
    // list ask for the full subtree with every property.
    void readLayout(const Item& item, int parent) {
        if (item.menu.isEmpty())
            return;
        QDBusMessage get = QDBusMessage::createMethodCall(item.service, item.menu, kMenu, QStringLiteral("GetLayout"));
        get.setArguments({parent, -1, QStringList()});
        ask(get);
    }

    QDBusConnection m_bus;
    // By the unique name of the item's connection, which its signals come from.
    QHash<QString, Item> m_items;
    QMap<QString, int> m_heard;
    int m_read = 0;
    int m_failed = 0;
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    // The pipe turns SIGTERM into an ordinary read event the event loop can handle.
    int stop[2];
    if (pipe(stop) != 0)
        return 1;
    g_stopWrite = stop[1];
    std::signal(SIGTERM, onTerm);
    QSocketNotifier stopped(stop[0], QSocketNotifier::Read);
    QObject::connect(&stopped, &QSocketNotifier::activated, &application, &QCoreApplication::quit);

    StatusHost host(QDBusConnection::sessionBus());
    if (!host.serve()) {
        std::fprintf(stderr, "status_host: the watcher's name or object is taken\n");
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    // Runs until SIGTERM; the report is printed only after the loop has quit.
    const int status = application.exec();
    host.report();
    return status;
}

#include "StatusHost.moc"
