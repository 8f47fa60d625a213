/*
 * Serves a StatusNotifier watcher on a D-Bus connection and acts as the host. serve exports the
 * object and claims the watcher's name. Items then call RegisterStatusNotifierItem and are kept in
 * order of arrival. The test reads item properties, opens an item's exported menu and chooses
 * entries. choose uses the menu path stored by the last successful openMenu, so a menu must be
 * opened first. Blocking calls wait up to kAnswerMs; click and choose do not wait.
 */
#include "desktop/StatusNotifierWatcher.h"

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>

namespace ombrix::test {

// The connection is kept even if registration fails. The name is requested only once the object is
// exported, since && stops at the first failure.
bool StatusNotifierWatcher::serve(QDBusConnection connection) {
    m_connection = connection;
    return m_connection.registerObject(QStringLiteral("/StatusNotifierWatcher"), this,
                                       QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals |
                                           QDBusConnection::ExportAllProperties) &&
           m_connection.registerService(QString::fromLatin1(kService));
}

// Example: an item that passes "/StatusNotifierItem" is recorded under the sender's bus name from
// message.service(). A second registration is appended again, and each one emits the signal.
void StatusNotifierWatcher::RegisterStatusNotifierItem(const QString& service, const QDBusMessage& message) {
    // An item names its bus name, or only its object path on the caller's connection.
    const QString item = service.startsWith(QLatin1Char('/')) ? message.service() : service;
    m_items.append(item);
    emit StatusNotifierItemRegistered(item);
}

// The host's name is ignored; only the signal is emitted.
void StatusNotifierWatcher::RegisterStatusNotifierHost(const QString&) { emit StatusNotifierHostRegistered(); }

// Every item is addressed at the fixed path /StatusNotifierItem.
void StatusNotifierWatcher::click(const QString& item, const char* method, int x, int y) {
    QDBusMessage call = QDBusMessage::createMethodCall(item, QStringLiteral("/StatusNotifierItem"),
                                                       QStringLiteral("org.kde.StatusNotifierItem"),
                                                       QString::fromLatin1(method));
    call.setArguments({x, y});
    // Not waited for: the test waits for what the click shows.
    m_connection.asyncCall(call);
}

namespace {

// Timeout in milliseconds for each blocking call.
constexpr int kAnswerMs = 10000;
const QString kMenuInterface = QStringLiteral("com.canonical.dbusmenu");

// A label as the host shows it: "__" is an underscore, a lone "_" marks the mnemonic.
QString shownLabel(const QString& label) {
    QString shown;
    for (qsizetype i = 0; i < label.size(); ++i) {
        // Examples: "_Quit" shows as "Quit", "a__b" as "a_b", and a trailing lone "_" is dropped.
        if (label[i] == QLatin1Char('_')) {
            if (i + 1 < label.size() && label[i + 1] == QLatin1Char('_')) {
                shown += QLatin1Char('_');
                ++i;
            }
            continue;
        }
        shown += label[i];
    }
    return shown;
}

// One layout node, (ia{sv}av), and its children.
StatusNotifierWatcher::MenuEntry readEntry(const QDBusArgument& argument) {
    StatusNotifierWatcher::MenuEntry entry;
    QVariantMap properties;
    argument.beginStructure();
    argument >> entry.id >> properties;
    argument.beginArray();
    // Each child is a variant wrapping a nested node of the same shape, which is read recursively.
    while (!argument.atEnd()) {
        QDBusVariant child;
        argument >> child;
        entry.children.append(readEntry(child.variant().value<QDBusArgument>()));
    }
    argument.endArray();
    argument.endStructure();
    entry.label = shownLabel(properties.value(QStringLiteral("label")).toString());
    entry.separator = properties.value(QStringLiteral("type")).toString() == QStringLiteral("separator");
    // Missing properties give an empty label, not a separator, and enabled.
    entry.enabled = properties.value(QStringLiteral("enabled"), true).toBool();
    // checked stays unset unless the toggle type is a checkmark; then a toggle-state of 1 means on
    // and any other value means off.
    if (properties.value(QStringLiteral("toggle-type")).toString() == QStringLiteral("checkmark"))
        entry.checked = properties.value(QStringLiteral("toggle-state")).toInt() == 1;
    const QVariant shortcut = properties.value(QStringLiteral("shortcut"));
    // The shortcut is a list of key sequences, and only the first one is kept.
    if (shortcut.isValid()) {
        const QDBusArgument keys = shortcut.value<QDBusArgument>();
        QList<QStringList> sequences;
        keys >> sequences;
        if (!sequences.isEmpty())
            entry.shortcut = sequences.first();
    }
    return entry;
}

} // namespace

// Reads the property through org.freedesktop.DBus.Properties.Get. An error reply or an empty
// answer gives an invalid QVariant; otherwise the value is unwrapped from its variant.
QVariant StatusNotifierWatcher::property(const QString& item, const char* name) {
    QDBusMessage get = QDBusMessage::createMethodCall(item, QStringLiteral("/StatusNotifierItem"),
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get.setArguments({QStringLiteral("org.kde.StatusNotifierItem"), QString::fromLatin1(name)});
    const QDBusMessage reply = m_connection.call(get, QDBus::Block, kAnswerMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return reply.arguments().first().value<QDBusVariant>().variant();
}

std::optional<StatusNotifierWatcher::MenuEntry> StatusNotifierWatcher::openMenu(const QString& item) {
    const QString path = property(item, "Menu").value<QDBusObjectPath>().path();
    // A missing Menu property gives an empty path; "/NO_DBUSMENU" is also taken as no menu.
    if (path.isEmpty() || path == QStringLiteral("/NO_DBUSMENU"))
        return std::nullopt;
    QDBusMessage show = QDBusMessage::createMethodCall(item, path, kMenuInterface, QStringLiteral("AboutToShow"));
    // AboutToShow is called on the root entry, id 0.
    show.setArguments({0});
    if (m_connection.call(show, QDBus::Block, kAnswerMs).type() != QDBusMessage::ReplyMessage)
        return std::nullopt;
    QDBusMessage layout = QDBusMessage::createMethodCall(item, path, kMenuInterface, QStringLiteral("GetLayout"));
    // Parent 0, depth −1 for the whole tree, and an empty name list for all properties. The reply
    // is the revision followed by the layout, so the layout is the second argument.
    layout.setArguments({0, -1, QStringList()});
    const QDBusMessage reply = m_connection.call(layout, QDBus::Block, kAnswerMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 2)
        return std::nullopt;
    // The path is stored only after a full layout has been read.
    m_menuPath = path;
    return readEntry(reply.arguments().at(1).value<QDBusArgument>());
}

void StatusNotifierWatcher::choose(const QString& item, int id) {
    QDBusMessage event = QDBusMessage::createMethodCall(item, m_menuPath, kMenuInterface, QStringLiteral("Event"));
    // Event takes the entry id, the event name, a variant of data (here 0) and a timestamp (here
    // 0).
    event.setArguments({id, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)), 0u});
    m_connection.asyncCall(event);
}

} // namespace ombrix::test
