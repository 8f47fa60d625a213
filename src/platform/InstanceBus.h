#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QString>

#include "foundation/Lifetime.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace ombrix {

// The session bus between two copies of the program. The running instance owns the bus name (the bundle identifier
// fixed at build time): owning it is the single-instance test, and it is atomic, so of two launches at once exactly
// one wins. The open and capture requests are calls on that name; the caller waits for the answer, which comes once the
// running instance knows the caller is its own user.
//
// The name is served on a connection of its own, so that whatever stalls the program's other traffic on the bus
// leaves it answering; and that connection goes on reading after a call of any size the bus carries (see `claim`).
class InstanceBus : public QObject, protected QDBusContext {
    Q_OBJECT
public:
    static QString serviceName();   // the bundle identifier fixed at build time
    static QString objectPath();    // "/"
    static QString interfaceName(); // the bundle identifier fixed at build time
    static QString openMember();    // "open"
    static QString captureMember(); // "capture"

    // `object` is the running bundle's identifier (absent when it has none): the receiver accepts only its own.
    static void postOpen(const std::optional<QString>& object, QDBusConnection bus = QDBusConnection::sessionBus());
    static void postCapture(const std::optional<QString>& object, const QString& path,
                            QDBusConnection bus = QDBusConnection::sessionBus());

    // A launch's first question, the same open call, is asked before the program loads (`BusHandOver`).

    // `identifier` is the running bundle's identifier: calls whose object differs are ignored (none: any object).
    // Serves on a connection of its own to the session bus.
    explicit InstanceBus(std::optional<QString> identifier, QObject* parent = nullptr);
    // Serves on `bus`.
    InstanceBus(std::optional<QString> identifier, QDBusConnection bus, QObject* parent = nullptr);
    ~InstanceBus() override;

    enum class Claim {
        owned, // this instance is the one: it answers the calls from now on
        taken, // another instance owns the name
        noBus, // no session bus: nobody can be asked, so this instance runs alone
    };
    // Takes the name without queueing and without replacing its owner, and exports the calls. From here on the
    // connection reads on however large the calls it holds (`BusReading`): one huge call would otherwise leave the
    // instance deaf to every later launch.
    Claim claim();

    const QDBusConnection& connection() const { return m_bus; }

signals:
    void openRequested();
    void captureRequested(const QString& path);

public slots:
    // The calls as the bus delivers them; both act and answer once the caller is known.
    Q_SCRIPTABLE void open(const QString& object);
    Q_SCRIPTABLE void capture(const QString& object, const QString& path);

private:
    // Whether a call from `sender` with `object` comes from this user for this instance.
    static QCoro::Task<bool> callerIsOurs(std::optional<QString> identifier, QDBusConnection bus, QString sender,
                                          QString object);
    void answerOnceKnown(const QString& object, std::function<void()> act);

    std::optional<QString> m_identifier;
    QDBusConnection m_bus;
    // The connection is this object's own, and goes with it.
    bool m_ownsConnection = false;
    bool m_exported = false;
    Lifetime m_life;
};

} // namespace ombrix
