/*
 * Tests nativeShellWord, which turns a word into text that a POSIX shell reads back as that same
 * single word. A table fixes the exact quoting: plain words stay bare, and anything else is
 * wrapped in single quotes, with each quote written as '\''. A round trip through /bin/sh then
 * checks awkward words.
 */
#include "accounts/service/ShellWords.h"

#include <gtest/gtest.h>

#include <QProcess>

namespace ombrix {
namespace {

TEST(ShellWords, QuotesEveryWordThatIsNotPlainlySafe) {
    const struct {
        QString word;
        QString expected;
    } rows[] = {
        {"claude", "claude"},
        {"acct_1.alpha:8/x+y-z@host", "acct_1.alpha:8/x+y-z@host"},
        {"", "''"},
        {"two words", "'two words'"},
        {"it's", "'it'\\''s'"},
        {"é", "'é'"},
        {"$(touch x)", "'$(touch x)'"},
        {"a;b", "'a;b'"},
        {"~", "'~'"},
        {"*", "'*'"},
        {"-", "-"},
        {"''", "''\\'''\\'''"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(nativeShellWord(row.word), row.expected) << row.word.toStdString();
}

// The words go to a real shell, which must hand each back as one unchanged argument.
TEST(ShellWords, AShellReadsEveryQuotedWordBackUnchanged) {
    // Chosen for the characters a shell acts on: quotes, backslash, expansion, command
    // substitution, a newline, globbing, history and an option-like word.
    const QStringList words = {"",     "plain", "two words", "it's", "'",  "\\",   "$HOME",
                               "`id`", "a\nb",  "é*?[x]",    "!x",   "--", "\"q\""};
    QStringList quoted;
    for (const auto& word : words)
        quoted << nativeShellWord(word);
    QProcess shell;
    shell.start(QStringLiteral("/bin/sh"),
                {QStringLiteral("-c"),
                 QStringLiteral("for w in ") + quoted.join(u' ') + QStringLiteral("; do printf '%s\\0' \"$w\"; done")});
    ASSERT_TRUE(shell.waitForFinished(10000));
    const QByteArray out = shell.readAllStandardOutput();
    QStringList back;
    // Splitting on NUL leaves an empty piece after the last terminator; `mid` keeps only as many
    // pieces as there are words.
    for (const auto& part : out.split('\0').mid(0, words.size()))
        back << QString::fromUtf8(part);
    EXPECT_EQ(back, words);
}

} // namespace
} // namespace ombrix
