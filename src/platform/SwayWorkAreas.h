#pragma once

#include "platform/SwayIpc.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QRectF>
#include <QString>

#include <chrono>
#include <optional>
#include <string_view>

namespace ombrix {

// The part of each output that sway leaves to windows: the area of the workspace it shows, which leaves out the
// strips its bars reserve (waybar, swaybar). XWayland on sway sets no work area (`_NET_WORKAREA`), so Qt's available
// geometry of an X11 screen there is the whole screen, bars included, and what opens under a bar hides beneath it.
// sway says it through its IPC socket (SWAYSOCK): one question (GET_WORKSPACES), one answer. The areas are asked for
// again whenever the status item is clicked, since a bar may come, go or change after the first answer.
class SwayWorkAreas : public QObject {
    Q_OBJECT
public:
    // The one of the process, asking the sway that SWAYSOCK names; it knows no area where sway does not run.
    static SwayWorkAreas& shared();

    // `socket` is the path of sway's IPC socket; empty: no sway to ask.
    explicit SwayWorkAreas(QString socket, std::chrono::milliseconds within = SwayIpc::kAnswerWithin,
                           QObject* parent = nullptr);

    // Asks sway for the areas now, unless a question is open; `changed` follows when the answer changes them.
    void refresh();
    // The free area of the output whose frame is `frame` (screen coordinates), as sway last said; none when it did
    // not say.
    std::optional<QRectF> availableIn(const QRectF& frame) const;
    // The areas as they stand: one for each workspace on show.
    const QList<QRectF>& areas() const { return m_areas; }

    // The areas of the workspaces on show in sway's answer to GET_WORKSPACES; none when it cannot be read.
    static std::optional<QList<QRectF>> read(std::string_view answer);

signals:
    void changed();

private:
    void take(const QByteArray& answer);
    void fail(const QString& why);

    SwayIpc m_sway;
    QList<QRectF> m_areas;
    bool m_failureLogged = false;
};

} // namespace ombrix
