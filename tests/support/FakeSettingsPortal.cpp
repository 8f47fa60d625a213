/*
 * Serves the portal's Settings interface from the `settings` table, replying by hand to each Read
 * and sending SettingChanged itself on the connection `serve` stored.
 */
#include "support/FakeSettingsPortal.h"

#include <utility>

namespace ombrix::test {

namespace {

const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");

} // namespace

bool FakeSettingsPortal::serve(QDBusConnection connection) {
    m_connection = connection;
    // Only slots are exported; the signal goes out from `change` as a hand-built message.
    return connection.registerObject(kPath, this, QDBusConnection::ExportAllSlots) &&
           connection.registerService(QStringLiteral("org.freedesktop.portal.Desktop"));
}

void FakeSettingsPortal::change(const QString& group, const QString& key, const QVariant& value) {
    settings[{group, key}] = value;
    QDBusMessage signal = QDBusMessage::createSignal(kPath, QStringLiteral("org.freedesktop.portal.Settings"),
                                                     QStringLiteral("SettingChanged"));
    signal << group << key << QVariant::fromValue(QDBusVariant(value));
    m_connection.send(signal);
}

QDBusVariant FakeSettingsPortal::Read(const QString& group, const QString& key, const QDBusMessage& message) {
    // Answered here, so that whoever hears of the answer acts after it is on its way: the bus delivers what the
    // portal sends in the order it sends it.
    message.setDelayedReply(true);
    const auto found = settings.constFind({group, key});
    if (found == settings.constEnd())
        m_connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                                                   QStringLiteral("Requested setting not found")));
    else {
        // The old value is taken before any switch, so the reply carries it while the
        // SettingChanged for the new value goes out first.
        const QVariant answer = *found;
        // Used up by the first Read that finds a value, and applied to the setting that Read asked
        // for; a refused Read leaves it set.
        if (const std::optional<QVariant> next = std::exchange(switchBeforeAnswering, std::nullopt))
            change(group, key, *next);
        m_connection.send(
            message.createReply(QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(answer))))));
    }
    emit answered(group, key);
    // Ignored, since the reply was already sent above.
    return {};
}

} // namespace ombrix::test
