#pragma once

#include "platform/SwayIpc.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>
#include <string_view>

namespace ombrix {

// Asks sway to move floating windows of ours where we put them, and to bring one forward. sway centres every
// floating XWayland window it manages when it maps it and again whenever the window asks for a new size or place,
// whatever place the window asks for, and takes neither a raise nor an activation from it (an activation only marks
// it urgent); a command on its IPC socket (RUN_COMMAND) is the one way to say where the window goes and which one has
// the keyboard. One command at a time, in the order asked; a window asked to move again while its earlier move still
// waits to be sent goes only to the later place. A command sway refuses is logged once for moves and once for
// focuses; a focus asked for a window sway has not mapped yet is no refusal, as sway gives a window it maps the
// keyboard itself.
class SwayMoves : public QObject {
    Q_OBJECT
public:
    // The one of the process, asking the sway that SWAYSOCK names; it sends nothing where sway does not run.
    static SwayMoves& shared();

    // `socket` is the path of sway's IPC socket; empty: no sway to ask.
    explicit SwayMoves(QString socket, std::chrono::milliseconds within = SwayIpc::kAnswerWithin,
                       QObject* parent = nullptr);

    // Asks sway to put the top-left corner of the floating window whose X11 id is `window` at `position`, in the X
    // server's coordinates (sway's layout, where XWayland is not scaled).
    void move(quint32 window, const QPoint& position);
    // Asks sway to give the keyboard to the window whose X11 id is `window`, which puts a floating window over the
    // others.
    void focus(quint32 window);
    // The same for a Wayland window, which sway knows by no id its program knows: the window of process `pid` titled
    // `title`, as Qt titles a window on Wayland (the title, or the title followed by the application's name). `done`
    // is called once sway has answered that it did (not when it refused or did not answer); a focus asked again while
    // the first still waits to be sent calls both.
    void focusTitled(qint64 pid, const QString& title, std::function<void()> done = {});

    // The command that moves `window` to `position`, made of those integers alone.
    static QByteArray command(quint32 window, const QPoint& position);
    // The command that focuses `window`.
    static QByteArray focusCommand(quint32 window);
    // The command that focuses the window of `pid` titled `title`: the title is matched as it stands, whatever
    // characters it holds.
    static QByteArray focusTitledCommand(qint64 pid, const QString& title);
    // What went wrong, as sway's answer to a command says; none when every command in it was carried out.
    static std::optional<QString> refusal(std::string_view answer);

private:
    // A move, or with no position the window's focus, of the windows sway's `criteria` pick.
    struct Move {
        QByteArray criteria;
        std::optional<QPoint> position;
        std::function<void()> done;
    };

    void ask(QByteArray criteria, std::optional<QPoint> position, std::function<void()> done = {});

    void sendNext();
    void fail(const QString& why);

    SwayIpc m_sway;
    // At most one move and one focus for each window of ours.
    QList<Move> m_waiting;
    // The command waiting for its answer is a focus; what to call when sway carried it out.
    bool m_focusing = false;
    std::function<void()> m_done;
    bool m_failureLogged = false;
    bool m_focusFailureLogged = false;
};

} // namespace ombrix
