#include "lifecycle/GuidePlacement.h"

#include "design/OmbTokens.h"

#include <QFile>

#include <algorithm>
#include <cmath>

namespace ombrix {

namespace {

// The kernel keeps 16 bytes of a process's name, the last one for the terminating zero.
constexpr qsizetype kNameBytes = 15;

// Turns a rectangle between the desktop's top-left origin and the lower-left one; the same flip both ways.
QRectF flipped(const QRectF& rect, qreal top) {
    return QRectF(rect.x(), top - (rect.y() + rect.height()), rect.width(), rect.height());
}

} // namespace

QPointF GuidePlacement::origin(const QRectF& under, const QSizeF& size, const QRectF& screen) {
    // In lower-left coordinates a rectangle's y is its bottom edge.
    double x = under.center().x() - size.width() / 2;
    x = std::max(x, screen.x() + OmbTokens::Space::s8);
    x = std::min(x, screen.x() + screen.width() - size.width() - OmbTokens::Space::s8);
    double y = under.y() - size.height() - OmbTokens::Space::s12;
    if (y < screen.y())
        y = under.y() + OmbTokens::Space::s16;
    return QPointF(std::round(x), std::round(y));
}

std::optional<QPointF> GuidePlacement::follow(const std::optional<GuideFrontWindow>& front,
                                              const std::function<QString(qint64)>& program,
                                              const QString& settingsProgram, const QList<Screen>& screens,
                                              const QSizeF& size) {
    if (!front || !sameProgram(program(front->pid), settingsProgram))
        return std::nullopt;
    if (!front->frame.isValid() || screens.isEmpty())
        return std::nullopt;
    // The first screen's frame fixes the flip, as the lower-left origin sits at its bottom.
    const qreal top = screens.first().frame.y() + screens.first().frame.height();
    const QRectF window = flipped(front->frame, top);
    QRectF area = window;
    for (const Screen& screen : screens) {
        if (flipped(screen.frame, top).intersects(window)) {
            area = flipped(screen.visible, top);
            break;
        }
    }
    const QPointF lowerLeft = origin(window, size, area);
    return flipped(QRectF(lowerLeft, size), top).topLeft();
}

QString GuidePlacement::processName(qint64 pid) {
    if (pid <= 0)
        return {};
    QFile file(QStringLiteral("/proc/%1/comm").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.read(64)).trimmed();
}

bool GuidePlacement::sameProgram(const QString& name, const QString& program) {
    if (name.isEmpty() || program.isEmpty())
        return false;
    return name.toUtf8() == program.toUtf8().left(kNameBytes);
}

} // namespace ombrix
