#include "platform/StatusHostPoint.h"

#include "platform/SystemLog.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFile>
#include <QRegularExpression>

#include <utility>

namespace ombrix {

namespace {

// The hosts known to give a position inside their own widget.
const QString kWidgetPointHost = QStringLiteral("waybar");
// XFCE's panel runs its status tray in a process of its own, which it names after the plugin's number on the panel
// and its kind ("panel-2-systray"), or in its own process when told to.
const QString kXfcePanel = QStringLiteral("xfce4-panel");
const QString kXfceTray = QStringLiteral("panel-%1-systray");
// A program name is at most 15 bytes; a little more is read so that a longer one is not taken for a shorter one.
constexpr qint64 kProgramNameAtMost = 64;
constexpr qsizetype kProgramNameKept = 15;
constexpr int kBusAnswerMs = 2000;

} // namespace

std::optional<QPoint> StatusHostPoint::onScreen(const QPoint& given, const QString& hostProgram) {
    if (given.isNull())
        return std::nullopt;
    const auto withinReach = [](int at) { return at >= 0 && at < kWidgetReach; };
    if (hostProgram == kWidgetPointHost && withinReach(given.x()) && withinReach(given.y()))
        return std::nullopt;
    return given;
}

bool StatusHostPoint::countsInGtkPixels(const QString& hostProgram) {
    if (hostProgram == kXfcePanel)
        return true;
    static const QRegularExpression pluginNumber(QStringLiteral("^panel-(\\d+)-"));
    const QRegularExpressionMatch plugin = pluginNumber.match(hostProgram);
    // The system keeps the first 15 bytes of the name: the tray of plugin 10 and on is "panel-10-systra".
    return plugin.hasMatch() && kXfceTray.arg(plugin.captured(1)).left(kProgramNameKept) == hostProgram;
}

QPointF StatusHostPoint::inServerPixels(const QPoint& onScreen, const QString& hostProgram,
                                        const std::function<int()>& gtkScale) {
    if (!countsInGtkPixels(hostProgram))
        return QPointF(onScreen);
    return QPointF(onScreen) * gtkScale();
}

QString StatusHostPoint::programOf(quint32 pid) {
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    if (!comm.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(comm.read(kProgramNameAtMost)).trimmed();
}

void StatusHostPoint::askProgram(const QDBusConnection& bus, const QString& service, QObject* context,
                                 std::function<void(const QString& program)> then) {
    QDBusMessage ask = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetConnectionUnixProcessID"));
    ask.setArguments({service});
    auto* pending = new QDBusPendingCallWatcher(bus.asyncCall(ask, kBusAnswerMs), context);
    QObject::connect(pending, &QDBusPendingCallWatcher::finished, context, [pending, then = std::move(then)] {
        pending->deleteLater();
        const QDBusPendingReply<quint32> reply = *pending;
        // Said once: a caller that leaves at once, as any program on the bus may, would otherwise fill the log.
        static bool said = false;
        if (reply.isError() && !std::exchange(said, true))
            SystemLog::write(QStringLiteral("ombrix: the program of a tray host is unknown (said once): ") +
                             reply.error().message());
        then(reply.isError() ? QString() : programOf(reply.value()));
    });
}

} // namespace ombrix
