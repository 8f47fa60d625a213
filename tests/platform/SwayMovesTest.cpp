#include "platform/SwayMoves.h"

#include "platform/PlayedSway.h"
#include "platform/SystemLog.h"
#include "support/TestSupport.h"

#include <QRegularExpression>
#include <QScopeGuard>
#include <QStringList>

#include <gtest/gtest.h>

namespace ombrix {
namespace {

using namespace std::chrono_literals;

// A command as sway reads it: RUN_COMMAND (type 0) with the command line as its payload.
QByteArray asked(const QByteArray& command) {
    QByteArray framed("i3-ipc");
    const quint32 header[] = {quint32(command.size()), 0};
    framed.append(reinterpret_cast<const char*>(header), sizeof header);
    return framed + command;
}

constexpr const char* kDone = R"([{"success": true}])";

// What sway 1.7 answers, word for word, to a window it cannot move, and to one it has not mapped or no longer has.
TEST(SwayMoves, ReadsWhatSwayRefused) {
    const struct {
        const char* answer;
        std::optional<QString> refusal;
    } cases[] = {
        {kDone, std::nullopt},
        {R"([{"success": true}, {"success": true}])", std::nullopt},
        {R"([{"success": false, "parse_error": false, "error": "Only floating containers can be moved to an absolute position"}])",
         QStringLiteral("Only floating containers can be moved to an absolute position")},
        {R"([{"success": true}, {"success": false, "parse_error": false, "error": "No matching node."}])",
         QStringLiteral("No matching node.")},
        {R"([{"success": false}])", QStringLiteral("refused")},
        {"[]", QStringLiteral("an answer that cannot be read")},
        {"{}", QStringLiteral("an answer that cannot be read")},
        {R"([{"error": "x"}])", QStringLiteral("an answer that cannot be read")},
        {"not json", QStringLiteral("an answer that cannot be read")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SwayMoves::refusal(c.answer), c.refusal) << c.answer;
}

TEST(SwayMoves, AsksSwayOneMoveAtATimeAndSaysOnceWhenSwayDidNot) {
    QStringList logged;
    SystemLog::setSink([&](const QString& line) { logged << line; });
    const auto restore = qScopeGuard([] { SystemLog::setSink({}); });
    test::PlayedSway sway;
    SwayMoves moves(sway.path(), 300ms);

    // Window ids as XWayland hands them out, places on a screen left of the origin included.
    sway.answerWith(kDone, std::nullopt, 0);
    moves.move(0x400003, QPoint(840, 26));
    const QByteArray first = asked("[id=4194307] move absolute position 840 26");
    ASSERT_EQ(sway.takeAskedAtLeast(first), first.toStdString());

    // While a move waits for sway, the next ones queue; a window asked to move again goes only to its later place,
    // in its turn.
    sway.staySilent();
    moves.move(0x400003, QPoint(840, 30));
    const QByteArray silent = asked("[id=4194307] move absolute position 840 30");
    ASSERT_EQ(sway.takeAskedAtLeast(silent), silent.toStdString());
    moves.move(0x400003, QPoint(840, 40));
    moves.move(0x600001, QPoint(-1024, 0));
    moves.move(0x400003, QPoint(836, 26));
    sway.answerWith(R"([{"success": false, "parse_error": false, "error": "No matching node."}])", std::nullopt, 0);
    sway.answerWith("not json", std::nullopt, 0);
    const QByteArray queued =
        asked("[id=4194307] move absolute position 836 26") + asked("[id=6291457] move absolute position -1024 0");
    ASSERT_EQ(sway.takeAskedAtLeast(queued), queued.toStdString());

    // Silence, a refusal and an answer that cannot be read: one line says so, with the first reason.
    ASSERT_TRUE(test::spinUntil([&] { return !logged.isEmpty(); }, 5s));
    sway.answerWith(kDone, std::nullopt, 0);
    moves.move(0x400003, QPoint(0, 0));
    const QByteArray after = asked("[id=4194307] move absolute position 0 0");
    ASSERT_EQ(sway.takeAskedAtLeast(after), after.toStdString());
    EXPECT_EQ(logged, QStringList{QStringLiteral("ombrix: sway did not move a window where it was placed (no answer "
                                                 "within 300 ms), so it may stay in the middle of the screen")});
}

// A dialog brought forward: sway's focus, which raises a floating window, in its turn among the moves; asked again
// while it waits, once.
TEST(SwayMoves, AsksSwayToFocusAWindowInItsTurn) {
    test::PlayedSway sway;
    SwayMoves moves(sway.path(), 2s);
    for (int i = 0; i < 3; ++i)
        sway.answerWith(kDone, std::nullopt, 0);
    moves.move(0x400003, QPoint(840, 26));
    moves.focus(0x600001);
    moves.move(0x600001, QPoint(900, 26));
    moves.focus(0x600001);
    const QByteArray expected = asked("[id=4194307] move absolute position 840 26") + asked("[id=6291457] focus") +
                                asked("[id=6291457] move absolute position 900 26");
    EXPECT_EQ(sway.takeAskedAtLeast(expected), expected.toStdString());
}

// A focus sway cannot carry out is logged once; one asked for a window sway has not mapped yet (a sheet shown again
// with its popover) is no failure: sway gives the keyboard to a window it maps.
TEST(SwayMoves, SaysOnceWhenSwayDidNotFocusAWindowItHolds) {
    QStringList logged;
    SystemLog::setSink([&](const QString& line) { logged << line; });
    const auto restore = qScopeGuard([] { SystemLog::setSink({}); });
    test::PlayedSway sway;
    SwayMoves moves(sway.path(), 2s);
    sway.answerWith(R"([{"success": false, "parse_error": false, "error": "No matching node."}])", std::nullopt, 0);
    moves.focus(0x600001);
    const QByteArray early = asked("[id=6291457] focus");
    ASSERT_EQ(sway.takeAskedAtLeast(early), early.toStdString());
    sway.answerWith(R"([{"success": false, "parse_error": false, "error": "Denied"}])", std::nullopt, 0);
    sway.answerWith(R"([{"success": false, "parse_error": false, "error": "Denied again"}])", std::nullopt, 0);
    moves.focusTitled(4321, QStringLiteral("Rename account"));
    moves.focus(0x600001);
    const QByteArray refused =
        asked(SwayMoves::focusTitledCommand(4321, QStringLiteral("Rename account"))) + asked("[id=6291457] focus");
    ASSERT_EQ(sway.takeAskedAtLeast(refused), refused.toStdString());
    ASSERT_TRUE(test::spinUntil([&] { return !logged.isEmpty(); }, 5s));
    test::drainEvents();
    EXPECT_EQ(logged, QStringList{QStringLiteral("ombrix: sway did not bring a dialog forward (Denied), so it may stay "
                                                 "under the window it belongs to")});
}

// A focus asked with something to do once sway gave the window the keyboard: done when sway says it did, never when
// sway did not find the window, refused or did not answer; asked again while the first waits to be sent, both are
// done, by the one command.
TEST(SwayMoves, SaysWhenSwayGaveAWaylandWindowTheKeyboard) {
    QStringList logged;
    SystemLog::setSink([&](const QString& line) { logged << line; });
    const auto restore = qScopeGuard([] { SystemLog::setSink({}); });
    test::PlayedSway sway;
    SwayMoves moves(sway.path(), 300ms);
    const QByteArray command = asked(SwayMoves::focusTitledCommand(4321, QStringLiteral("Rename account")));
    QStringList done;
    const auto ask = [&](const char* who) {
        moves.focusTitled(4321, QStringLiteral("Rename account"), [&done, who] { done << QString::fromLatin1(who); });
    };

    const struct {
        const char* what;
        std::optional<QByteArray> answer; // none: silence
        QStringList done;
    } cases[] = {
        {"carried out", QByteArray(kDone), {QStringLiteral("first")}},
        {"no such window", QByteArray(R"([{"success": false, "parse_error": false, "error": "No matching node."}])"),
         {}},
        {"refused", QByteArray(R"([{"success": false, "parse_error": false, "error": "Denied"}])"), {}},
        {"no answer", std::nullopt, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        done.clear();
        if (c.answer)
            sway.answerWith(*c.answer, std::nullopt, 0);
        else
            sway.staySilent();
        ask("first");
        ASSERT_EQ(sway.takeAskedAtLeast(command), command.toStdString());
        // The next command goes once the first is answered or given up on: its answer says the first is over.
        sway.answerWith(kDone, std::nullopt, 0);
        moves.move(0x400003, QPoint(840, 26));
        const QByteArray after = asked("[id=4194307] move absolute position 840 26");
        ASSERT_EQ(sway.takeAskedAtLeast(after), after.toStdString());
        test::drainEvents();
        EXPECT_EQ(done, c.done);
    }

    // Asked twice while a move waits for its answer: one command, and both are done.
    done.clear();
    sway.staySilent();
    moves.move(0x400003, QPoint(840, 30));
    ASSERT_FALSE(sway.takeAskedAtLeast(asked("[id=4194307] move absolute position 840 30")).empty());
    ask("first");
    ask("second");
    sway.answerWith(kDone, std::nullopt, 0);
    ASSERT_EQ(sway.takeAskedAtLeast(command), command.toStdString());
    EXPECT_TRUE(test::spinUntil([&] { return done.size() == 2; }, 5s));
    EXPECT_EQ(done, (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
    EXPECT_TRUE(sway.takeAsked().isEmpty()) << "asked once";
}

// A Wayland window, which sway knows by its program and its title: sway reads the title's criterion from inside its
// quotes, where it takes away only a backslash before a quote, as a regular expression. Read so, the command picks
// the title as it stands, or as Qt gives it on Wayland (followed by a dash and the application's name), whatever
// characters it holds, and no other title; and the criterion ends where it should.
TEST(SwayMoves, FocusesAWaylandWindowByItsProcessAndItsVeryTitle) {
    const QString titles[] = {
        QStringLiteral("Rename account"),
        QStringLiteral("Remove \u201cmaya@example.org\u201d?"),
        QStringLiteral("Quote \" and \\\" and ] and \\"),
        QStringLiteral("a.b*c+(d)[e]{f}|g^h$ 1\u2009000 \u2026"),
    };
    for (const QString& title : titles) {
        SCOPED_TRACE(title.toStdString());
        const QByteArray command = SwayMoves::focusTitledCommand(4321, title);
        const QByteArray head = QByteArrayLiteral("[pid=4321 title=\"");
        ASSERT_TRUE(command.startsWith(head)) << command.toStdString();
        ASSERT_TRUE(command.endsWith(QByteArrayLiteral("\"] focus"))) << command.toStdString();
        // sway's reading: the value runs to the first quote that no backslash stands before.
        QByteArray value;
        qsizetype at = head.size();
        for (; at < command.size() && !(command[at] == '"' && command[at - 1] != '\\'); ++at)
            value += command[at];
        EXPECT_EQ(command.mid(at), QByteArrayLiteral("\"] focus"));
        value.replace("\\\"", "\"");
        const QRegularExpression expression(QString::fromUtf8(value));
        ASSERT_TRUE(expression.isValid()) << expression.errorString().toStdString();
        for (const QString& seen : {title, title + QStringLiteral(" \u2014 Ombrix")})
            EXPECT_TRUE(expression.match(seen).hasMatch()) << seen.toStdString();
        for (const QString& other : {title + QLatin1Char('x'), QLatin1Char('x') + title, QStringLiteral("Ombrix")})
            EXPECT_FALSE(expression.match(other).hasMatch()) << other.toStdString();
    }
}

} // namespace
} // namespace ombrix
