/*
 * Builds the fixed sample data for the tower bar renders. Small helpers fill in agents, frames and
 * waiting sessions. `rows` pairs five tower frames with waiting frames, and `calls` gives the
 * three-session waiting frame shared by the last row and the toast sheet. `chip` and `tooltip`
 * turn one pair into the bar's chip and tooltip text. Every time is an offset from one `now`,
 * which `now()` fixes at its first call, so all samples in a run agree.
 */
#include "tools/NativeTowerBarSamples.h"

#include "tower/TowerGlyph.h"
#include "tower/TowerWords.h"
#include "watch/WaitingWords.h"

#include <QDateTime>
#include <QStringList>

namespace ombrix {

namespace {

// Any kind other than "claude" gets the Codex label. The field after the 2 is 0 for an out agent
// and 1 otherwise.
TowerAgent agent(const QString& kind, const QString& tone, qint64 running, std::optional<double> wallAt = {},
                 std::optional<double> backAt = {}) {
    const bool claude = kind == QLatin1String("claude");
    return TowerAgent{kind,
                      claude ? QStringLiteral("Claude") : QStringLiteral("Codex"),
                      tone,
                      wallAt,
                      backAt,
                      2,
                      tone == QLatin1String("out") ? 0 : 1,
                      running};
}

TowerFrame frame(double now, const QString& tone, std::optional<double> clock, QList<TowerAgent> agents) {
    return TowerFrame{now, tone, QStringLiteral("claude"), clock, std::move(agents)};
}

WaitingSession session(const QString& id, const QString& kind, const QString& where, const QString& reason,
                       const QString& summary, double since) {
    const bool claude = kind == QLatin1String("claude");
    WaitingSession s;
    s.id = id;
    // Example: id "a1" gives session "s-a1", and a claude session that is not done gets target
    // "claude/a1".
    s.session = QStringLiteral("s-") + id;
    s.kind = kind;
    s.label = claude ? QStringLiteral("Claude") : QStringLiteral("Codex");
    s.where = where;
    s.reason = reason;
    s.summary = summary;
    s.since = since;
    // A finished session has no terminal to bring forward, only its process.
    if (reason == QLatin1String("done"))
        s.pid = NativeTowerBarSamples::kDonePid;
    else
        s.target = kind + u'/' + id;
    return s;
}

} // namespace

double NativeTowerBarSamples::now() {
    // The clock is read once, on the first call; every later call returns that same value.
    static const double fixed = double(QDateTime::currentMSecsSinceEpoch());
    return fixed;
}

WaitingFrame NativeTowerBarSamples::calls(double now) {
    WaitingFrame frame;
    frame.at = now;
    frame.daemon = true;
    frame.registry = true;
    // The sessions began 4, 1 and 12 minutes before `now` (240,000, 60,000 and 720,000 ms).
    frame.sessions = {
        session(QStringLiteral("a1"), QStringLiteral("claude"), QStringLiteral("ombrix"), QStringLiteral("permission"),
                QStringLiteral("Claude needs your permission to use Bash"), now - 240'000),
        session(QStringLiteral("a2"), QStringLiteral("codex"), QStringLiteral("notes"), QStringLiteral("question"),
                QStringLiteral("Quel environnement reçoit la release ?"), now - 60'000),
        session(QStringLiteral("a3"), QStringLiteral("claude"), QStringLiteral("pelin"), QStringLiteral("done"),
                QStringLiteral("Claude is waiting for your input"), now - 720'000),
    };
    return frame;
}

QList<NativeTowerBarSamples::Row> NativeTowerBarSamples::rows(double now) {
    const auto claude = QStringLiteral("claude");
    const auto codex = QStringLiteral("codex");
    const auto calm = QStringLiteral("calm");
    const auto soon = QStringLiteral("soon");
    const auto out = QStringLiteral("out");
    const auto unknown = QStringLiteral("unknown");
    // Five bar states in order: calm, soon, out, unknown, then soon again with the three calls
    // waiting. The tower clock is set only for soon and out. In the fifth row Codex has no wall
    // time, unlike the second.
    return {
        {frame(now, calm, std::nullopt, {agent(claude, calm, 2), agent(codex, calm, 0)}), WaitingFrame::none},
        {frame(now, soon, now + kSoon, {agent(claude, soon, 3, now + kSoon), agent(codex, calm, 0, now + kCalmWall)}),
         WaitingFrame::none},
        {frame(now, out, now + kBack, {agent(claude, out, 1, std::nullopt, now + kBack), agent(codex, calm, 0)}),
         WaitingFrame::none},
        {frame(now, unknown, std::nullopt, {agent(claude, unknown, 0)}), WaitingFrame::none},
        {frame(now, soon, now + kSoon, {agent(claude, soon, 3, now + kSoon), agent(codex, calm, 0)}), calls(now)},
    };
}

NativeTowerBarSamples::Chip NativeTowerBarSamples::chip(const TowerFrame& frame, const WaitingFrame& waiting,
                                                        double now, const QString& locale) {
    const TowerFrame::Reading reading = frame.reading(now);
    const qint64 asking = waiting.asking().size();
    Chip chip;
    // Waiting sessions take over the chip. When `asking()` returns any, the chip shows their count
    // in the "waiting" tone; otherwise it takes the reading's tone and its clock title, with empty
    // text when there is no clock.
    chip.tone = asking > 0 ? QStringLiteral("waiting") : reading.tone;
    if (asking > 0) {
        chip.text = TowerGlyph::count(asking);
        chip.count = true;
    } else if (reading.clock) {
        chip.text = TowerGlyph::title(reading.clock, locale);
    }
    // `faded` follows the reading's tone even when waiting sessions have replaced the chip's tone.
    chip.faded = reading.tone == QLatin1String("unknown");
    return chip;
}

QString NativeTowerBarSamples::tooltip(const TowerFrame& frame, const WaitingFrame& waiting, double now, bool french,
                                       const QString& locale) {
    // The waiting tooltip's lines follow the tower's lines, all joined with newlines.
    QStringList lines{TowerWords::tooltip(frame, now, french, locale)};
    lines << WaitingWords::tooltip(waiting, french);
    return lines.join(u'\n');
}

} // namespace ombrix
