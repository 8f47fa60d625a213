#pragma once

#include "platform/ExportedMenuWire.h"
#include "support/PlayedMenuHost.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QHash>
#include <QObject>

#include <optional>

namespace ombrix::test {

// A tray host that keeps a copy of an item's exported menu (com.canonical.dbusmenu) as GNOME's AppIndicator
// extension and libdbusmenu do: it reads the menu whole once, then applies only the properties it is sent, clears
// only those it is told are gone, and when told the layout changed reads the part that changed again, keeping what
// it knew of each id it meets there (properties not sent stay) and dropping the entries no longer in the menu.
// It places a menu's entries as GNOME's extension (43) does: going through the entries read, it adds a new one at
// its place, and it moves one it had to its place in its own list but not on the screen, where it stays behind the
// entries that go once all are placed.
class CachingMenuHost : public PlayedMenuHost {
    Q_OBJECT
public:
    CachingMenuHost(QDBusConnection connection, QString service, QString path);

    // Listens to the menu and reads it whole; answers whether it could.
    bool start();
    // The host's copy of the menu, as it would show it.
    ExportedMenuNode copy() const;
    // A fresh read of the whole menu, waited for; none when the menu does not answer.
    std::optional<ExportedMenuNode> fetch();
    // Waits until the host has taken in every change the menu made before now; answers whether it did in time.
    bool settle();

    // What a host sends as the user opens the menu and chooses an entry.
    std::optional<bool> aboutToShow(int id);
    void send(int id, const QString& event);

private slots:
    void propertiesUpdated(const QDBusMessage& message);
    void layoutUpdated(const QDBusMessage& message);

private:
    void readLayout(int parent);
    void take(const ExportedMenuNode& node);
    void forgetUnreachable();
    ExportedMenuNode nodeOf(int id) const;

    QHash<int, QVariantMap> m_properties;
    // Each menu's entries as the host lists them, and as it shows them.
    QHash<int, QList<int>> m_children;
    QHash<int, QList<int>> m_shown;
    int m_reading = 0;
};

} // namespace ombrix::test
