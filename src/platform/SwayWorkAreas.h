#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QRectF>
#include <QString>
#include <QTimer>

#include <chrono>
#include <memory>
#include <optional>
#include <string_view>

class QLocalSocket;

namespace ombrix {

// The part of each output that sway leaves to windows: the area of the workspace it shows, which leaves out the
// strips its bars reserve (waybar, swaybar). XWayland on sway sets no work area (`_NET_WORKAREA`), so Qt's available
// geometry of an X11 screen there is the whole screen, bars included, and what opens under a bar hides beneath it.
// sway says it through its IPC socket (SWAYSOCK): one question ("i3-ipc", GET_WORKSPACES), one answer, read as it
// comes, bounded in size and time. The areas are asked for again whenever the status item is clicked, since a bar
// may come, go or change after the first answer.
class SwayWorkAreas : public QObject {
    Q_OBJECT
public:
    // The longest an answer may be, and the longest it may take.
    static constexpr qint64 kAnswerAtMost = 1 << 20;
    static constexpr std::chrono::milliseconds kAnswerWithin{2000};

    // The one of the process, asking the sway that SWAYSOCK names; it knows no area where sway does not run.
    static SwayWorkAreas& shared();

    // `socket` is the path of sway's IPC socket; empty: no sway to ask.
    explicit SwayWorkAreas(QString socket, std::chrono::milliseconds within = kAnswerWithin,
                           QObject* parent = nullptr);
    ~SwayWorkAreas() override;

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
    void onReadable();
    void finish(const std::optional<QString>& failure);

    QString m_socketPath;
    std::chrono::milliseconds m_within;
    std::unique_ptr<QLocalSocket> m_socket;
    QByteArray m_answer;
    QTimer m_deadline;
    QList<QRectF> m_areas;
    bool m_failureLogged = false;
};

} // namespace ombrix
