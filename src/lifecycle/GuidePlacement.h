#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <functional>
#include <optional>

namespace ombrix {

// The desktop's active window, as the window system reports it: its process and its frame in desktop coordinates
// (origin at the top left).
struct GuideFrontWindow {
    qint64 pid = 0;
    QRectF frame;
};

// Where the guide card goes so that it hangs under the settings program's front window. The placement rule is
// written with the origin at the lower left, y growing upward; `follow` flips the desktop's coordinates into it and
// back, once each way.
class GuidePlacement {
public:
    GuidePlacement() = delete;

    // One screen in desktop coordinates: its whole frame and the part windows may use.
    struct Screen {
        QRectF frame;
        QRectF visible;
    };

    // Lower-left coordinates: centred under the window, kept 8 points inside the screen area (the left edge wins
    // on an area too narrow), 12 points below the window, or 16 points inside its lower edge when there is no room
    // below; whole points.
    static QPointF origin(const QRectF& under, const QSizeF& size, const QRectF& screen);

    // Where the card's top-left corner goes for the front window, in desktop coordinates; nothing (the card
    // leaves the screen) when there is no front window, when its program is not `settingsProgram`, or when there
    // is no screen. `program` names the process of a pid.
    static std::optional<QPointF> follow(const std::optional<GuideFrontWindow>& front,
                                         const std::function<QString(qint64 pid)>& program,
                                         const QString& settingsProgram, const QList<Screen>& screens,
                                         const QSizeF& size);

    // The kernel's short name of a process (/proc/<pid>/comm, at most 15 bytes); empty when unreadable.
    static QString processName(qint64 pid);
    // Whether a process's short name is that of `program`, whose name the kernel cuts to 15 bytes.
    static bool sameProgram(const QString& name, const QString& program);
};

} // namespace ombrix
