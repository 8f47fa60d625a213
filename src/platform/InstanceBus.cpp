#include "platform/InstanceBus.h"

#include "platform/Bundle.h"
#include "platform/BusReading.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingReply>

#include <qcoro/qcorodbuspendingcall.h>

#include <atomic>
#include <unistd.h>

namespace ombrix {

namespace {

constexpr int kPostAnswerBoundMs = 15000;

QDBusConnection ownSessionConnection() {
    static std::atomic<int> made{0};
    return QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                         QStringLiteral("ombrix-instance-%1").arg(made.fetch_add(1)));
}

// The answer to a post; an error of its own when there is no bus.
QDBusMessage post(QDBusConnection& bus, const QString& member, const QVariantList& arguments) {
    // A post has no failure path: with no session bus or no running instance nothing happens.
    if (!bus.isConnected())
        return QDBusMessage::createError(QDBusError::Disconnected, QStringLiteral("No session bus"));
    QDBusMessage message = QDBusMessage::createMethodCall(InstanceBus::serviceName(), InstanceBus::objectPath(),
                                                          InstanceBus::interfaceName(), member);
    message.setArguments(arguments);
    message.setAutoStartService(false);
    // The running instance answers once it has asked the bus who the caller is, and the bus can only tell while the
    // caller is still connected: this short-lived process waits for that answer before it ends. The answer itself
    // does not matter; a hung instance costs the wait's bound, no more.
    return bus.call(message, QDBus::BlockWithGui, kPostAnswerBoundMs);
}

} // namespace

QString InstanceBus::serviceName() { return Bundle::builtIdentifier(); }
QString InstanceBus::objectPath() { return QStringLiteral("/"); }
QString InstanceBus::interfaceName() { return Bundle::builtIdentifier(); }
QString InstanceBus::openMember() { return QStringLiteral("open"); }
QString InstanceBus::captureMember() { return QStringLiteral("capture"); }

void InstanceBus::postOpen(const std::optional<QString>& object, QDBusConnection bus) {
    (void)post(bus, openMember(), {object.value_or(QString())});
}

void InstanceBus::postCapture(const std::optional<QString>& object, const QString& path, QDBusConnection bus) {
    (void)post(bus, captureMember(), {object.value_or(QString()), path});
}

InstanceBus::InstanceBus(std::optional<QString> identifier, QObject* parent)
    : InstanceBus(std::move(identifier), ownSessionConnection(), parent) {
    m_ownsConnection = true;
}

InstanceBus::InstanceBus(std::optional<QString> identifier, QDBusConnection bus, QObject* parent)
    : QObject(parent), m_identifier(std::move(identifier)), m_bus(std::move(bus)) {}

InstanceBus::~InstanceBus() {
    m_life.end();
    if (m_exported) {
        m_bus.unregisterObject(objectPath());
        m_bus.unregisterService(serviceName());
    }
    if (m_ownsConnection)
        QDBusConnection::disconnectFromBus(m_bus.name());
}

InstanceBus::Claim InstanceBus::claim() {
    if (!m_bus.isConnected() || !m_bus.interface())
        return Claim::noBus;
    BusReading::goOnAfterHugeCalls(m_bus);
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
    answerOnceKnown(object, [this] { emit openRequested(); });
}

void InstanceBus::capture(const QString& object, const QString& path) {
    answerOnceKnown(object, [this, path] { emit captureRequested(path); });
}

void InstanceBus::answerOnceKnown(const QString& object, std::function<void()> act) {
    setDelayedReply(true);
    [](std::optional<QString> identifier, Lifetime::Witness alive, QDBusConnection bus, QDBusMessage call,
       QString object, std::function<void()> act) -> QCoro::Task<> {
        const bool ours = co_await callerIsOurs(std::move(identifier), bus, call.service(), std::move(object));
        // The caller is answered first: a launcher ends with the answer and need not wait for what the call does.
        bus.send(ours ? call.createReply()
                      : call.createErrorReply(QDBusError::AccessDenied, QStringLiteral("Not this instance's caller")));
        if (ours && !alive.expired())
            act();
    }(m_identifier, m_life.witness(), m_bus, message(), object, std::move(act));
}

QCoro::Task<bool> InstanceBus::callerIsOurs(std::optional<QString> identifier, QDBusConnection bus, QString sender,
                                             QString object) {
    if (identifier && object != *identifier)
        co_return false;
    // The bus daemon knows which user the caller runs as; a call from any other user is refused. The answer is
    // awaited on the event loop, so a slow daemon never blocks the interface.
    QDBusMessage ask =
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                       QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetConnectionUnixUser"));
    ask << sender;
    const QDBusPendingReply<uint> reply = co_await bus.asyncCall(ask);
    co_return reply.isValid() && reply.value() == ::getuid();
}

} // namespace ombrix
