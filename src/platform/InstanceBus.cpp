#include "platform/InstanceBus.h"

#include "platform/Bundle.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

namespace ombrix {

namespace {

void post(const QString& member, const QVariantList& arguments) {
    // A post has no failure path: with no session bus or no running instance nothing happens.
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage message = QDBusMessage::createMethodCall(InstanceBus::serviceName(), InstanceBus::objectPath(),
                                                          InstanceBus::interfaceName(), member);
    message.setArguments(arguments);
    message.setAutoStartService(false);
    bus.send(message);
    // A round trip to the bus daemon after the send makes sure the post has left before this short-lived process
    // ends; the daemon delivers in order. The answer itself does not matter.
    (void)bus.interface()->isServiceRegistered(InstanceBus::serviceName());
}

} // namespace

QString InstanceBus::serviceName() { return Bundle::builtIdentifier(); }
QString InstanceBus::objectPath() { return QStringLiteral("/"); }
QString InstanceBus::interfaceName() { return Bundle::builtIdentifier(); }
QString InstanceBus::openMember() { return QStringLiteral("open"); }
QString InstanceBus::captureMember() { return QStringLiteral("capture"); }

void InstanceBus::postOpen(const std::optional<QString>& object) { post(openMember(), {object.value_or(QString())}); }

void InstanceBus::postCapture(const std::optional<QString>& object, const QString& path) {
    post(captureMember(), {object.value_or(QString()), path});
}

} // namespace ombrix
