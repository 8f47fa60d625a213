#include "platform/StatusHostPoint.h"

#include <QFile>

namespace ombrix {

namespace {

// The hosts known to give a position inside their own widget.
const QString kWidgetPointHost = QStringLiteral("waybar");
// A program name is at most 15 bytes; a little more is read so that a longer one is not taken for a shorter one.
constexpr qint64 kProgramNameAtMost = 64;

} // namespace

std::optional<QPoint> StatusHostPoint::onScreen(const QPoint& given, const QString& hostProgram) {
    if (given.isNull())
        return std::nullopt;
    const auto withinReach = [](int at) { return at >= 0 && at < kWidgetReach; };
    if (hostProgram == kWidgetPointHost && withinReach(given.x()) && withinReach(given.y()))
        return std::nullopt;
    return given;
}

QString StatusHostPoint::programOf(quint32 pid) {
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    if (!comm.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(comm.read(kProgramNameAtMost)).trimmed();
}

} // namespace ombrix
