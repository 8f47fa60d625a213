/*
 * Keeps a host's copy of an exported menu in two tables. `m_entries` holds each entry's properties
 * and the menu it was first read in; `m_menus` holds the ordered entry ids of the top level (0)
 * and of each submenu. `read` sends GetLayout one level deep, and `take` merges the answer into
 * both tables, with `drop` removing gone entries and, recursively, what they owned. Signals come
 * in through `propertiesUpdated` and `layoutUpdated`; the latter batches its reads behind a
 * zero-interval timer. `m_reading` counts calls still unanswered, so `settle` can tell when
 * nothing is in flight.
 */
#include "support/ImportingMenuHost.h"

#include "support/TestSupport.h"

#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace ombrix::test {

namespace {

using namespace std::chrono_literals;

// How long `open` and `settle` spin for one answer before giving up.
constexpr auto kAnswer = 10s;

bool holdsSubmenu(const QVariantMap& properties) {
    return properties.value(QStringLiteral("children-display")).toString() == QStringLiteral("submenu");
}

} // namespace

ImportingMenuHost::ImportingMenuHost(QDBusConnection connection, QString service, QString path, Told told)
    : PlayedMenuHost(std::move(connection), std::move(service), std::move(path)), m_told(told) {
    // The top level exists, empty, from the start: a read's answer is taken only for a menu
    // already in `m_menus`.
    m_menus.insert(0, {});
    m_pendingTimer.setSingleShot(true);
    m_pendingTimer.setInterval(0);
    // Every LayoutUpdated heard in one turn of the loop is read once, since the set merges
    // repeats. The set is emptied before reading, so signals heard during these reads start a new
    // batch.
    connect(&m_pendingTimer, &QTimer::timeout, this, [this] {
        for (const int menu : std::exchange(m_pending, {}))
            read(menu);
    });
}

bool ImportingMenuHost::start() {
    if (!listen())
        return false;
    // `read` only sends the call; `settle` waits for its answer and for the reads it leads to.
    read(0);
    return settle();
}

void ImportingMenuHost::read(int menu, std::function<void()> then) {
    ++m_reading;
    ++m_reads;
    auto* pending = new QDBusPendingCallWatcher(
        m_connection.asyncCall(call(QStringLiteral("GetLayout"), {menu, 1, QStringList()})), this);
    // `then` runs whether or not the answer was taken, so a caller waiting on it resumes even
    // after an error or a dropped menu.
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this, pending, menu, then] {
        pending->deleteLater();
        --m_reading;
        const QDBusPendingReply<uint, ExportedMenuNode> reply = *pending;
        if (!reply.isError() && m_menus.contains(menu))
            take(menu, reply.argumentAt<1>());
        if (then)
            then();
    });
}

void ImportingMenuHost::take(int menu, const ExportedMenuNode& node) {
    QSet<int> listed;
    for (const ExportedMenuNode& child : node.children)
        listed.insert(child.id);
    // A copy is walked because `drop` removes ids from every list in `m_menus`, this one included.
    // For example, a menu holding [1,2,3] answered with [3,4] drops 1 and 2, updates 3 and moves
    // it to the end, and adds 4, leaving [3,4].
    for (const int id : QList<int>(m_menus.value(menu)))
        if (!listed.contains(id))
            drop(id);
    QList<int>& entries = m_menus[menu];
    for (const ExportedMenuNode& child : node.children) {
        if (m_entries.contains(child.id)) {
            // Known: its properties are taken, but not its kind, and it moves to the end of this menu.
            for (auto it = child.properties.cbegin(); it != child.properties.cend(); ++it)
                if (it.key() != QStringLiteral("type") && it.key() != QStringLiteral("children-display"))
                    m_entries[child.id].properties.insert(it.key(), it.value());
            entries.removeAll(child.id);
        } else {
            // A new entry is owned by this menu; an id already known keeps its first owner even
            // when listed here.
            m_entries.insert(child.id, {child.properties, menu});
            if (holdsSubmenu(child.properties))
                m_menus.insert(child.id, {});
        }
        entries.append(child.id);
    }
}

void ImportingMenuHost::drop(int id) {
    // Ids already gone are ignored, so an entry reached twice in the recursion below is dropped
    // once.
    if (!m_entries.contains(id))
        return;
    m_entries.remove(id);
    for (QList<int>& entries : m_menus)
        entries.removeAll(id);
    // The entries first read in its submenu go with it.
    if (m_menus.contains(id)) {
        m_menus.remove(id);
        // The owned ids are collected first because each recursive `drop` removes from
        // `m_entries`.
        QList<int> owned;
        for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it)
            if (it->owner == id)
                owned.append(it.key());
        for (const int inner : owned)
            drop(inner);
    }
}

void ImportingMenuHost::propertiesUpdated(const QDBusMessage& message) {
    if (message.arguments().size() != 2)
        return;
    const auto updated = qdbus_cast<ExportedMenuPropertiesList>(message.arguments().at(0));
    const auto removed = qdbus_cast<ExportedMenuRemovalList>(message.arguments().at(1));
    // Changes for entries the host has not read are ignored, not stored ahead.
    for (const ExportedMenuProperties& item : updated)
        if (m_entries.contains(item.id))
            for (auto it = item.properties.cbegin(); it != item.properties.cend(); ++it)
                m_entries[item.id].properties.insert(it.key(), it.value());
    for (const ExportedMenuRemoval& removal : removed)
        if (m_entries.contains(removal.id))
            for (const QString& name : removal.names)
                m_entries[removal.id].properties.remove(name);
}

void ImportingMenuHost::layoutUpdated(const QDBusMessage& message) {
    if (message.arguments().size() != 2)
        return;
    // Counts every well-formed signal, including the one skipped below.
    ++m_heard;
    const int menu = message.arguments().at(1).toInt();
    // The change that a true AboutToShow announced is skipped once; that answer's own read covers
    // it.
    if (m_answeredTrue.remove(menu))
        return;
    // Played as another host, the top level is queued whatever menu was named.
    m_pending.insert(m_told == Told::readsTheTopLevel ? 0 : menu);
    if (!m_pendingTimer.isActive())
        m_pendingTimer.start();
}

void ImportingMenuHost::aboutToShow(int menu, std::function<void()> then) {
    ++m_reading;
    // Moved to the end, so `closeAll`, which takes from the end, closes the latest opened first.
    m_open.removeAll(menu);
    m_open.append(menu);
    auto* pending =
        new QDBusPendingCallWatcher(m_connection.asyncCall(call(QStringLiteral("AboutToShow"), {menu})), this);
    m_connection.asyncCall(call(QStringLiteral("Event"),
                                {menu, QStringLiteral("opened"), QVariant::fromValue(QDBusVariant(QString())), 0u}));
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this, pending, menu, then] {
        pending->deleteLater();
        --m_reading;
        const QDBusPendingReply<bool> reply = *pending;
        // A menu dropped while waiting is neither read nor reported to `then`.
        if (!m_menus.contains(menu))
            return;
        // A menu still empty is read even on a false or failed answer, so a submenu never read
        // gets its entries.
        if (!reply.isError() && (reply.value() || m_menus.value(menu).isEmpty())) {
            m_answeredTrue.insert(menu);
            read(menu, then);
        } else if (then) {
            then();
        }
    });
}

std::optional<QList<int>> ImportingMenuHost::open(int id) {
    if (!m_menus.contains(id))
        return std::nullopt;
    if (id != 0) {
        // A submenu is placed with the entries held before its read; later entries grow it in
        // place.
        const QList<int> placed = m_menus.value(id);
        aboutToShow(id, {});
        return placed;
    }
    std::optional<QList<int>> placed;
    aboutToShow(0, [this, &placed] { placed = m_menus.value(0); });
    if (!spinUntil([&] { return placed.has_value(); }, kAnswer))
        return std::nullopt;
    return placed;
}

void ImportingMenuHost::closeAll() {
    while (!m_open.isEmpty())
        m_connection.asyncCall(call(QStringLiteral("Event"), {m_open.takeLast(), QStringLiteral("closed"),
                                                              QVariant::fromValue(QDBusVariant(QString())), 0u}));
}

bool ImportingMenuHost::settle() {
    // The menu answers this call after sending every signal of the changes before it; what the host reads for
    // them may tell it of more, so it settles once a round finds nothing more to read. Whether the host is idle is
    // taken as the answer is handled: a read sent after this call may be answered in the same turn of the loop, and
    // what the menu tells after answering that read comes later still.
    for (int round = 0; round < 8; ++round) {
        std::optional<bool> idle;
        auto* pending = new QDBusPendingCallWatcher(
            m_connection.asyncCall(call(QStringLiteral("GetProperty"), {0, QStringLiteral("children-display")})), this);
        connect(pending, &QDBusPendingCallWatcher::finished, this, [this, pending, &idle] {
            pending->deleteLater();
            idle = m_reading == 0 && m_pending.isEmpty();
        });
        if (!spinUntil([&] { return idle.has_value(); }, kAnswer)) {
            // Without this, a late answer would write to `idle` after this frame is gone.
            pending->disconnect(this);
            return false;
        }
        // Even after an answer reporting idle, a read sent in the same turn may still be in
        // flight; it is waited out before the next round asks again.
        if (!spinUntil([&] { return m_reading == 0 && m_pending.isEmpty(); }, kAnswer))
            return false;
        if (*idle)
            return true;
    }
    // Eight rounds that each found more to read count as not settled.
    return false;
}

ExportedMenuNode ImportingMenuHost::nodeOf(int id) const {
    // An id absent from `m_entries`, such as the top level 0, gets empty properties.
    ExportedMenuNode node{id, m_entries.value(id).properties, {}};
    for (const int child : m_menus.value(id))
        node.children.append(nodeOf(child));
    return node;
}

ExportedMenuNode ImportingMenuHost::copy() const { return nodeOf(0); }

} // namespace ombrix::test
