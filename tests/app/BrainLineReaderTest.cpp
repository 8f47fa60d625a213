/*
 * Checks that BrainLineReader cuts a byte stream into the same text lines however the bytes
 * arrive. linesOf feeds a string in fixed-size pieces, flushes with finish, and collects each line
 * that the callback decodes with BrainLineReader::text. The table covers empty lines, the
 * kLineLimit cap, invalid or overlong UTF-8, and byte-order marks.
 */
#include "app/BrainLineReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ombrix {
namespace {

// A rejected line reaches the callback as one of these messages: one message per bad line, however
// far past the limit it runs.
constexpr auto kOverlong = "discarded overlong brain output line";
constexpr auto kInvalid = "discarded invalid UTF-8 brain output line";

// Feeds the same bytes whole, byte by byte and in reads of 8,192 bytes: the lines must not depend on the chunking.
std::vector<QString> linesOf(const std::string& bytes, qsizetype chunk) {
    std::vector<QString> lines;
    BrainLineReader reader([&](QByteArrayView utf8) {
        const QString text = BrainLineReader::text(utf8);
        // The bytes handed on are the line's own: its text, encoded again, gives them back.
        EXPECT_EQ(utf8.toByteArray(), text.toUtf8());
        lines.push_back(text);
    });
    // The final piece is shortened to the bytes left. For example, 10 bytes in chunks of 8 are fed
    // as 8 and then 2.
    for (size_t at = 0; at < bytes.size(); at += size_t(chunk))
        reader.feed(bytes.data() + at, qsizetype(std::min(bytes.size() - at, size_t(chunk))));
    // finish hands on a last line that has no newline, including one that ends in a truncated
    // UTF-8 sequence.
    reader.finish();
    return lines;
}

TEST(BrainLineReader, SplitsCapsAndChecksLinesWhateverTheChunking) {
    // A line of exactly kLineLimit bytes passes, and one more byte makes it overlong.
    const std::string limit(size_t(BrainLineReader::kLineLimit), 'a');
    struct Case {
        const char* why;
        std::string bytes;
        std::vector<QString> lines;
    };
    const std::vector<Case> cases = {
        {"plain lines", "one\ntwo\n", {"one", "two"}},
        {"empty lines are skipped", "\n\none\n\n", {"one"}},
        {"a carriage return stays", "one\r\n", {"one\r"}},
        {"a last line without newline", "one\ntwo", {"one", "two"}},
        {"a line of exactly the limit", limit + "\nnext\n", {QString::fromLatin1(limit), "next"}},
        {"one byte over the limit", limit + "b\nnext\n", {kOverlong, "next"}},
        {"far over the limit, one message", limit + limit + limit + "\nnext", {kOverlong, "next"}},
        {"an overlong last line without newline", limit + "b", {kOverlong}},
        {"invalid UTF-8", "ok\n\xff\xfe\nafter\n", {"ok", kInvalid, "after"}},
        {"an overlong encoding", "\xc0\xaf\n", {kInvalid}},
        {"an encoded surrogate", "\xed\xa0\x80\n", {kInvalid}},
        {"a truncated sequence at the end", "caf\xc3", {kInvalid}},
        {"multi-byte text", "caf\xc3\xa9 \xe2\x80\xa6\n", {QStringLiteral("café …")}},
        {"binary with a NUL", std::string("a\0b\n", 4), {QString::fromLatin1("a\0b", 3)}},
        {"a byte-order mark stays a character", "\xef\xbb\xbf@@port@@{}\n", {QStringLiteral("\uFEFF@@port@@{}")}},
        {"a byte-order mark inside a line too", "a\xef\xbb\xbf\n", {QStringLiteral("a\uFEFF")}},
    };
    for (const auto& c : cases)
        for (const qsizetype chunk : {qsizetype(c.bytes.size() + 1), qsizetype(1), BrainLineReader::kReadSize})
            EXPECT_EQ(linesOf(c.bytes, chunk), c.lines) << c.why << " (chunks of " << chunk << ")";
}

} // namespace
} // namespace ombrix
