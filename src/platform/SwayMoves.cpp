#include "platform/SwayMoves.h"

#include "foundation/RecordCodec.h"
#include "platform/SystemLog.h"

#include <QRegularExpression>

#include <algorithm>
#include <utility>

namespace ombrix {

namespace {

// sway answers a command line with one outcome for each command in it.
struct SwayOutcome {
    bool success = false;
    std::optional<QString> error;
    OMBRIX_RECORD(SwayOutcome, success, error)
};

// sway's word for criteria that pick no window.
constexpr const char* kNoNode = "No matching node.";

QByteArray idCriteria(quint32 window) { return QByteArrayLiteral("[id=") + QByteArray::number(window) + ']'; }

// sway reads a title's criterion as a regular expression, inside quotes where only a backslash before a quote is
// taken away: every character of the title is escaped, so a quote stays one, and the expression matches the title
// alone, or followed by what Qt adds on Wayland (a dash and the application's name).
QByteArray titledCriteria(qint64 pid, const QString& title) {
    return QByteArrayLiteral("[pid=") + QByteArray::number(pid) + QByteArrayLiteral(" title=\"^") +
           QRegularExpression::escape(title).toUtf8() + QByteArrayLiteral("( \u2014 .*)?$\"]");
}

QByteArray moveCommand(const QByteArray& criteria, const QPoint& position) {
    return criteria + QByteArrayLiteral(" move absolute position ") + QByteArray::number(position.x()) + ' ' +
           QByteArray::number(position.y());
}

} // namespace

SwayMoves& SwayMoves::shared() {
    // Kept to the process's end, past the application object: a window may still be placed on the way out, and a
    // command still open then needs no event loop to be dropped.
    static SwayMoves* const moves = new SwayMoves(qEnvironmentVariable("SWAYSOCK"));
    return *moves;
}

SwayMoves::SwayMoves(QString socket, std::chrono::milliseconds within, QObject* parent)
    : QObject(parent), m_sway(std::move(socket), within) {
    connect(&m_sway, &SwayIpc::answered, this, [this](const QByteArray& answer) {
        std::function<void()> done = std::exchange(m_done, {});
        if (const std::optional<QString> why = refusal(std::string_view(answer.constData(), size_t(answer.size()))))
            fail(*why);
        else if (done)
            done();
        sendNext();
    });
    connect(&m_sway, &SwayIpc::failed, this, [this](const QString& why) {
        m_done = {};
        fail(why);
        sendNext();
    });
}

void SwayMoves::move(quint32 window, const QPoint& position) { ask(idCriteria(window), position); }

void SwayMoves::focus(quint32 window) { ask(idCriteria(window), std::nullopt); }

void SwayMoves::focusTitled(qint64 pid, const QString& title, std::function<void()> done) {
    ask(titledCriteria(pid, title), std::nullopt, std::move(done));
}

void SwayMoves::ask(QByteArray criteria, std::optional<QPoint> position, std::function<void()> done) {
    if (!m_sway.reachable())
        return;
    const auto waiting = std::find_if(m_waiting.begin(), m_waiting.end(), [&](const Move& move) {
        return move.criteria == criteria && move.position.has_value() == position.has_value();
    });
    if (waiting == m_waiting.end()) {
        m_waiting.append({std::move(criteria), position, std::move(done)});
    } else {
        waiting->position = position;
        if (done && waiting->done)
            waiting->done = [first = std::move(waiting->done), second = std::move(done)] {
                first();
                second();
            };
        else if (done)
            waiting->done = std::move(done);
    }
    sendNext();
}

void SwayMoves::sendNext() {
    if (m_waiting.isEmpty() || m_sway.busy())
        return;
    Move move = m_waiting.takeFirst();
    m_focusing = !move.position;
    m_done = std::move(move.done);
    m_sway.send(SwayIpc::Type::runCommand, move.position ? moveCommand(move.criteria, *move.position)
                                                         : move.criteria + QByteArrayLiteral(" focus"));
}

QByteArray SwayMoves::command(quint32 window, const QPoint& position) {
    return moveCommand(idCriteria(window), position);
}

QByteArray SwayMoves::focusCommand(quint32 window) { return idCriteria(window) + QByteArrayLiteral(" focus"); }

QByteArray SwayMoves::focusTitledCommand(qint64 pid, const QString& title) {
    return titledCriteria(pid, title) + QByteArrayLiteral(" focus");
}

std::optional<QString> SwayMoves::refusal(std::string_view answer) {
    const std::optional<QList<SwayOutcome>> outcomes = codec::decode<QList<SwayOutcome>>(answer);
    if (!outcomes || outcomes->isEmpty())
        return QStringLiteral("an answer that cannot be read");
    for (const SwayOutcome& outcome : *outcomes) {
        if (!outcome.success)
            return outcome.error.value_or(QStringLiteral("refused"));
    }
    return std::nullopt;
}

void SwayMoves::fail(const QString& why) {
    // A window sway holds no node for has not been mapped yet, or is gone: sway gives the keyboard to a window as it
    // maps it, so a focus asked too early has nothing left to do.
    if (m_focusing && why == QLatin1String(kNoNode))
        return;
    // Once for each kind: the windows then stay where sway put them, which says nothing new the next time.
    bool& logged = m_focusing ? m_focusFailureLogged : m_failureLogged;
    if (logged)
        return;
    logged = true;
    if (m_focusing)
        SystemLog::write(QStringLiteral("ombrix: sway did not bring a dialog forward (") + why +
                         QStringLiteral("), so it may stay under the window it belongs to"));
    else
        SystemLog::write(QStringLiteral("ombrix: sway did not move a window where it was placed (") + why +
                         QStringLiteral("), so it may stay in the middle of the screen"));
}

} // namespace ombrix
