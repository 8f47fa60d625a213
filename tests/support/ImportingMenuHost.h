#pragma once

#include "platform/ExportedMenuWire.h"
#include "support/PlayedMenuHost.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QTimer>

#include <optional>

namespace ombrix::test {

// A tray host that imports an item's exported menu (com.canonical.dbusmenu) one level at a time, as KDE Plasma's
// does: it reads the top level's entries when it starts (GetLayout at depth 1), and a submenu's entries only when
// told its layout changed, or as the submenu opens, when it asks AboutToShow and reads the submenu when the answer
// says so or when it holds no entry yet. An opening submenu is placed at once, at the size of the entries it holds
// then; the top level is placed once its answer, and the read it asked for, are in. After answering AboutToShow
// with true, it takes the next change of that menu it is told of for the one the answer announced and reads
// nothing for it. An entry belongs to the menu it was first read in: when that menu goes, the entry goes with it,
// wherever else it was listed. It says when a menu opens ("opened") and when it closes ("closed"); a menu that shows
// keeps its place and grows in place as its entries come, off the screen when they no longer fit.
//
// Played as another host, it answers a menu's LayoutUpdated by reading the top level one level deep again, whatever
// menu it was told of.
class ImportingMenuHost : public PlayedMenuHost {
    Q_OBJECT
public:
    enum class Told { readsThatMenu, readsTheTopLevel };

    ImportingMenuHost(QDBusConnection connection, QString service, QString path, Told told = Told::readsThatMenu);

    // Listens to the menu and reads its top level; answers whether it could.
    bool start();
    // Waits until the host has read everything it was told of before now; answers whether it did in time.
    bool settle();
    // Opens a menu as a user does (the top level on a click on the icon, a submenu by pointing at its entry) and
    // answers the ids of the entries it holds as it is placed on the screen; none when the host has no such menu or
    // the top level was never placed.
    std::optional<QList<int>> open(int id);
    // Closes the menus it opened, the submenus first, as a user does by choosing nothing.
    void closeAll();

    // What it heard and did: LayoutUpdated signals, and the reads of a layout it made.
    int layoutsHeard() const { return m_heard; }
    int reads() const { return m_reads; }

    // The host's menus as it would show them now: each submenu with the entries it holds.
    ExportedMenuNode copy() const;

private slots:
    void propertiesUpdated(const QDBusMessage& message);
    void layoutUpdated(const QDBusMessage& message);

private:
    struct Entry {
        QVariantMap properties;
        int owner = 0; // the menu it was first read in
    };

    void read(int menu, std::function<void()> then = {});
    void take(int menu, const ExportedMenuNode& node);
    void drop(int id);
    void aboutToShow(int menu, std::function<void()> then);
    ExportedMenuNode nodeOf(int id) const;

    QHash<int, Entry> m_entries;
    // The entries of each menu the host has: the top level (0) and each entry with a submenu.
    QHash<int, QList<int>> m_menus;
    QSet<int> m_answeredTrue;
    QSet<int> m_pending;
    QTimer m_pendingTimer;
    int m_reading = 0;
    Told m_told;
    QList<int> m_open;
    int m_heard = 0;
    int m_reads = 0;
};

} // namespace ombrix::test
