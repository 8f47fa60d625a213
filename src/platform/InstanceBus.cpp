#include "platform/InstanceBus.h"

#include "platform/Bundle.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingReply>

#include <qcoro/qcorodbuspendingcall.h>

#include <unistd.h>

namespace ombrix {

namespace {

void post(QDBusConnection& bus, const QString& member, const QVariantList& arguments) {
    // A post has no failure path: with no session bus or no running instance nothing happens.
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

void InstanceBus::postOpen(const std::optional<QString>& object, QDBusConnection bus) {
    post(bus, openMember(), {object.value_or(QString())});
}

void InstanceBus::postCapture(const std::optional<QString>& object, const QString& path, QDBusConnection bus) {
    post(bus, captureMember(), {object.value_or(QString()), path});
}

InstanceBus::InstanceBus(std::optional<QString> identifier, QDBusConnection bus, QObject* parent)
    : QObject(parent), m_identifier(std::move(identifier)), m_bus(std::move(bus)) {}

InstanceBus::~InstanceBus() {
    m_life.end();
    if (!m_exported)
        return;
    m_bus.unregisterObject(objectPath());
    m_bus.unregisterService(serviceName());
}

InstanceBus::Claim InstanceBus::claim() {
    if (!m_bus.isConnected() || !m_bus.interface())
        return Claim::noBus;
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply = m_bus.interface()->registerService(
        serviceName(), QDBusConnectionInterface::DontQueueService, QDBusConnectionInterface::DontAllowReplacement);
    if (!reply.isValid())
        return Claim::noBus;
    if (reply.value() != QDBusConnectionInterface::ServiceRegistered)
        return Claim::taken;
    m_exported = m_bus.registerObject(objectPath(), interfaceName(), this, QDBusConnection::ExportScriptableSlots);
    return Claim::owned;
}

void InstanceBus::open(const QString& object) {
    [](InstanceBus* self, Lifetime::Witness alive, QString sender, QString object) -> QCoro::Task<> {
        const bool ours = co_await self->callerIsOurs(sender, object);
        if (ours && !alive.expired())
            emit self->openRequested();
    }(this, m_life.witness(), message().service(), object);
}

void InstanceBus::capture(const QString& object, const QString& path) {
    [](InstanceBus* self, Lifetime::Witness alive, QString sender, QString object, QString path) -> QCoro::Task<> {
        const bool ours = co_await self->callerIsOurs(sender, object);
        if (ours && !alive.expired())
            emit self->captureRequested(path);
    }(this, m_life.witness(), message().service(), object, path);
}

QCoro::Task<bool> InstanceBus::callerIsOurs(QString sender, QString object) {
    if (m_identifier && object != *m_identifier)
        co_return false;
    // The bus daemon knows which user the caller runs as; a call from any other user is refused. The answer is
    // awaited on the event loop, so a slow daemon never blocks the interface.
    QDBusMessage ask =
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                       QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetConnectionUnixUser"));
    ask << sender;
    // Nothing of the object is used past this wait: it may be gone when the answer comes.
    const QDBusPendingReply<uint> reply = co_await m_bus.asyncCall(ask);
    co_return reply.isValid() && reply.value() == ::getuid();
}

} // namespace ombrix
