#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QStringList>

#include <optional>

namespace ombrix::test {

// The smallest StatusNotifier watcher and host a program's tray icon registers with: it answers that a host is there,
// so Qt puts the icon on the bus instead of in an XEmbed tray, and it keeps the items that register. The test then
// acts as the host does when the user clicks the icon: it calls the item's Activate or ContextMenu.
class StatusNotifierWatcher : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)
public:
    static constexpr const char* kService = "org.kde.StatusNotifierWatcher";

    // Takes the watcher's name and object on `connection`; answers whether both could be had.
    bool serve(QDBusConnection connection);

    // The host's own connection to the bus, for what else the test does there as the host.
    QDBusConnection connection() const { return m_connection; }

    bool hostRegistered() const { return true; }
    int protocolVersion() const { return 0; }
    const QStringList& items() const { return m_items; }

    // Calls one of the item's click methods, `Activate` or `ContextMenu`, at a screen point, as a host does.
    void click(const QString& item, const char* method, int x, int y);

    // A property of the item, read as a host reads it; invalid when the item does not answer.
    QVariant property(const QString& item, const char* name);

    // One entry of an item's exported menu (com.canonical.dbusmenu), as the host reads it.
    struct MenuEntry {
        int id = 0;
        QString label; // without the mnemonic's marks
        bool separator = false;
        bool enabled = true;
        std::optional<bool> checked; // a check mark, on or off
        QStringList shortcut;        // the keys of the first shortcut, such as "Control", "Q"
        QList<MenuEntry> children;
    };
    // Tells the item its menu is about to show, then reads its whole layout, as a host does when it opens the menu;
    // none when the item exports no menu.
    std::optional<MenuEntry> openMenu(const QString& item);
    // Sends the event a host sends when the user chooses an entry.
    void choose(const QString& item, int id);

public slots:
    void RegisterStatusNotifierItem(const QString& service, const QDBusMessage& message);
    void RegisterStatusNotifierHost(const QString& service);

signals:
    void StatusNotifierItemRegistered(const QString& service);
    void StatusNotifierItemUnregistered(const QString& service);
    void StatusNotifierHostRegistered();

private:
    QDBusConnection m_connection{QString()};
    QStringList m_items;
    QString m_menuPath;
};

} // namespace ombrix::test
