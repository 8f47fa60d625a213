/*
 * Keeps a host's copy of an exported menu tree: `start` reads the whole layout, the two slots fold
 * in property and layout signals, and each asynchronous GetLayout answer is merged by `take` and
 * pruned by `forgetUnreachable`. Three tables keyed by entry id hold the state: kept properties,
 * children in the menu's order, and children in the order shown. `m_reading` counts reads still
 * out, which `settle` waits on after a `fetch` round trip, and `copy` rebuilds the tree from id 0
 * in shown order.
 */
#include "support/CachingMenuHost.h"

#include "support/TestSupport.h"

#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QSet>

namespace ombrix::test {

namespace {

using namespace std::chrono_literals;

// Bounds the event-loop waits and, as 10000 ms, the blocking AboutToShow call.
constexpr auto kAnswer = 10s;

// Properties as values that compare: a shortcut comes off the bus as an argument still to be read.
QVariantMap readable(const QVariantMap& properties) {
    QVariantMap read;
    for (auto it = properties.cbegin(); it != properties.cend(); ++it) {
        QVariant value = *it;
        if (value.canConvert<QDBusArgument>()) {
            const QDBusArgument argument = value.value<QDBusArgument>();
            value = argument.currentSignature() == QStringLiteral("aas")
                        ? QVariant::fromValue(qdbus_cast<QList<QStringList>>(argument))
                        : QVariant(QStringLiteral("unread ") + argument.currentSignature());
        }
        read.insert(it.key(), value);
    }
    return read;
}

ExportedMenuNode readable(const ExportedMenuNode& node) {
    ExportedMenuNode read{node.id, readable(node.properties), {}};
    for (const ExportedMenuNode& child : node.children)
        read.children.append(readable(child));
    return read;
}

} // namespace

CachingMenuHost::CachingMenuHost(QDBusConnection connection, QString service, QString path)
    : PlayedMenuHost(std::move(connection), std::move(service), std::move(path)) {}

bool CachingMenuHost::start() {
    if (!listen())
        return false;
    readLayout(0);
    return settle();
}

void CachingMenuHost::propertiesUpdated(const QDBusMessage& message) {
    if (message.arguments().size() != 2)
        return;
    const auto updated = qdbus_cast<ExportedMenuPropertiesList>(message.arguments().at(0));
    const auto removed = qdbus_cast<ExportedMenuRemovalList>(message.arguments().at(1));
    for (const ExportedMenuProperties& item : updated) {
        // Values for ids the copy does not hold are dropped; sent keys overwrite kept ones and
        // unsent keys stay.
        if (!m_properties.contains(item.id))
            continue;
        const QVariantMap properties = readable(item.properties);
        for (auto it = properties.cbegin(); it != properties.cend(); ++it)
            m_properties[item.id].insert(it.key(), it.value());
    }
    for (const ExportedMenuRemoval& removal : removed) {
        if (!m_properties.contains(removal.id))
            continue;
        for (const QString& name : removal.names)
            m_properties[removal.id].remove(name);
    }
}

void CachingMenuHost::layoutUpdated(const QDBusMessage& message) {
    if (message.arguments().size() != 2)
        return;
    // The second argument names the parent whose subtree changed.
    const int parent = message.arguments().at(1).toInt();
    // A part the host never had is read from the top.
    readLayout(m_properties.contains(parent) ? parent : 0);
}

void CachingMenuHost::readLayout(int parent) {
    // Counted before the call and uncounted even when the reply is an error, so `settle` never
    // waits on a failed read.
    ++m_reading;
    auto* pending = new QDBusPendingCallWatcher(
        m_connection.asyncCall(call(QStringLiteral("GetLayout"), {parent, -1, QStringList()})), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this, pending] {
        pending->deleteLater();
        --m_reading;
        const QDBusPendingReply<uint, ExportedMenuNode> reply = *pending;
        if (reply.isError())
            return;
        take(readable(reply.argumentAt<1>()));
        forgetUnreachable();
    });
}

void CachingMenuHost::take(const ExportedMenuNode& node) {
    // Creates the entry for a new id; keys the read lacks stay as they were kept.
    QVariantMap& kept = m_properties[node.id];
    for (auto it = node.properties.cbegin(); it != node.properties.cend(); ++it)
        kept.insert(it.key(), it.value());
    for (const ExportedMenuNode& child : node.children)
        take(child);
    QList<int> listed = m_children.value(node.id);
    QList<int> shown = m_shown.value(node.id);
    QList<int> left = listed;
    // Example: listed and shown are [1,2,3] and the read is [3,1,4]. 3 and 1 move to places 0 and
    // 1 of listed, and 4 goes in at 2 in both, giving listed [3,1,4,2] and shown [1,2,4,3]. The
    // leftover 2 is then dropped, leaving listed [3,1,4] and shown [1,4,3].
    for (qsizetype at = 0; at < node.children.size(); ++at) {
        const int id = node.children[at].id;
        if (left.removeOne(id)) {
            listed.move(listed.indexOf(id), at);
        } else {
            listed.insert(at, id);
            // Capped at the shown list's end, since known entries keep their shown places.
            shown.insert(std::min(at, shown.size()), id);
        }
    }
    for (const int gone : left) {
        listed.removeOne(gone);
        shown.removeOne(gone);
    }
    m_children.insert(node.id, listed);
    m_shown.insert(node.id, shown);
}

void CachingMenuHost::forgetUnreachable() {
    // Root 0 is always reachable; ids the walk over m_children misses, such as a dropped entry's
    // subtree, leave all three tables.
    QSet<int> reachable{0};
    QList<int> next{0};
    while (!next.isEmpty()) {
        const int id = next.takeLast();
        for (const int child : m_children.value(id)) {
            if (!reachable.contains(child)) {
                reachable.insert(child);
                next.append(child);
            }
        }
    }
    for (auto it = m_properties.begin(); it != m_properties.end();)
        it = reachable.contains(it.key()) ? std::next(it) : m_properties.erase(it);
    for (auto it = m_children.begin(); it != m_children.end();)
        it = reachable.contains(it.key()) ? std::next(it) : m_children.erase(it);
    for (auto it = m_shown.begin(); it != m_shown.end();)
        it = reachable.contains(it.key()) ? std::next(it) : m_shown.erase(it);
}

ExportedMenuNode CachingMenuHost::nodeOf(int id) const {
    ExportedMenuNode node{id, m_properties.value(id), {}};
    // Follows m_shown, so the copy keeps the host's on-screen order.
    for (const int child : m_shown.value(id))
        node.children.append(nodeOf(child));
    return node;
}

ExportedMenuNode CachingMenuHost::copy() const { return nodeOf(0); }

std::optional<ExportedMenuNode> CachingMenuHost::fetch() {
    std::optional<QDBusMessage> answer;
    auto* pending = new QDBusPendingCallWatcher(
        m_connection.asyncCall(call(QStringLiteral("GetLayout"), {0, -1, QStringList()})), this);
    // `answer` is set only by this lambda, so the wait below ends only once it has run or the time
    // is up.
    connect(pending, &QDBusPendingCallWatcher::finished, this, [&answer, pending] {
        pending->deleteLater();
        answer = pending->reply();
    });
    if (!spinUntil([&] { return answer.has_value(); }, kAnswer)) {
        // The answer may still come: it must not write to this frame then.
        pending->disconnect(this);
        return std::nullopt;
    }
    // A good answer carries the revision and the layout; only the layout is kept.
    if (answer->type() != QDBusMessage::ReplyMessage || answer->arguments().size() != 2)
        return std::nullopt;
    return readable(qdbus_cast<ExportedMenuNode>(answer->arguments().at(1)));
}

bool CachingMenuHost::settle() {
    // The menu answers this read after sending every signal of the changes before it, and the host has handled
    // those signals, and started its own reads, by the time the answer is handled.
    if (!fetch())
        return false;
    return spinUntil([&] { return m_reading == 0; }, kAnswer);
}

std::optional<bool> CachingMenuHost::aboutToShow(int id) {
    const QDBusMessage reply = m_connection.call(call(QStringLiteral("AboutToShow"), {id}), QDBus::BlockWithGui,
                                                 int(std::chrono::milliseconds(kAnswer).count()));
    // An error, a timeout or an empty reply give none; otherwise the result is the first argument
    // as a bool.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    return reply.arguments().first().toBool();
}

void CachingMenuHost::send(int id, const QString& event) {
    // Not waited for; the data is an empty-string variant and the timestamp 0.
    m_connection.asyncCall(
        call(QStringLiteral("Event"), {id, event, QVariant::fromValue(QDBusVariant(QString())), 0u}));
}

} // namespace ombrix::test
