/*
 * Tests an incremental reader of HTTP/1.x answers. Each case's bytes are fed three ways: whole,
 * split once at every inner position, and one byte at a time. All three must end in the same
 * stage, fault, status, body, connection keeping and leftover bytes. A reader is built with kCap
 * as its body cap; feed returns how many bytes it took, end says the connection closed, and
 * takeBody hands over the body. Two further tests check when an answer counts as started, and that
 * a head, chunk line or trailer that never ends fails within kMaxHeadBytes.
 */
#include "accounts/service/HttpAnswerReader.h"

#include <gtest/gtest.h>

#include <optional>

namespace ombrix {
namespace {

using Stage = HttpAnswerReader::Stage;
using Fault = HttpAnswerReader::Fault;

// Small enough that a test answer runs past it.
constexpr qsizetype kCap = 16;

// Everything the reader reports once a feeding is over, so one row can state the whole expected
// result.
struct Outcome {
    Outcome() = default;
    // `left` defaults to empty, so a row whose bytes end exactly where the answer ends need not
    // name it.
    Outcome(Stage stage, Fault fault, std::optional<int> status, QByteArray body, bool keepsConnection,
            QByteArray left = {})
        : stage(stage),
          fault(fault),
          status(status),
          body(std::move(body)),
          keepsConnection(keepsConnection),
          left(std::move(left)) {}

    Stage stage = Stage::Head;
    Fault fault = Fault::None;
    // Empty when no valid status line was read, as in the rows that are not HTTP or carry another
    // version.
    std::optional<int> status;
    QByteArray body;
    // Every failed or too-large row expects false here, whatever the head said about the
    // connection.
    bool keepsConnection = false;
    QByteArray left; // what follows a complete answer, not taken as part of it

    // The defaulted comparison covers every member, `left` included, so bytes the reader did not
    // take fail a row that does not name them.
    bool operator==(const Outcome&) const = default;
};

// Lets a failing EXPECT_EQ print both sides; a missing status prints as -1, and stage and fault
// print as their underlying numbers.
std::ostream& operator<<(std::ostream& out, const Outcome& o) {
    return out << "stage " << int(o.stage) << ", fault " << int(o.fault) << ", status " << o.status.value_or(-1)
               << ", body \"" << o.body.toStdString() << "\", keeps " << o.keepsConnection << ", left \""
               << o.left.toStdString() << '"';
}

// Feeds `bytes` as a connection would hand them over, in pieces that end at `cuts`; `ends` closes the connection
// after the last byte.
Outcome read(const QByteArray& bytes, const QList<qsizetype>& cuts, bool ends) {
    // A fresh reader per feeding, so no state from one split carries into the next.
    HttpAnswerReader reader(kCap);
    qsizetype from = 0;
    // Runs cuts.size() + 1 times, and the last pass feeds up to the end of the bytes. For example,
    // 10 bytes with cuts {3} feed [0,3) and then [3,10).
    for (qsizetype i = 0; i <= cuts.size(); ++i) {
        const qsizetype to = i < cuts.size() ? cuts[i] : bytes.size();
        // A done reader is offered nothing more. A cut at or before `from` would give an empty
        // piece and is skipped too; that happens when an earlier piece was only partly taken.
        if (reader.isDone() || to <= from)
            continue;
        // `from` moves by what the reader took, not by what it was offered. Untaken bytes are
        // offered again at the start of the next piece, and after completion they become `left`.
        from += reader.feed(QByteArrayView(bytes).sliced(from, to - from));
    }
    // The close comes after every piece. A body framed by the close can only complete here, and an
    // answer still short of its framing turns into CutShort.
    if (ends)
        reader.end();
    Outcome outcome;
    outcome.stage = reader.stage();
    outcome.fault = reader.fault();
    outcome.status = reader.status();
    outcome.keepsConnection = reader.keepsConnection();
    // The body is taken for every stage, and the rows expect it empty whenever the stage is not
    // Complete.
    outcome.body = reader.takeBody();
    // Only a complete answer has leftover bytes. For any other stage `left` stays empty, so it
    // cannot depend on how far a split feeding got.
    if (reader.stage() == Stage::Complete)
        outcome.left = bytes.mid(from);
    return outcome;
}

// The rows come in four groups: complete answers, answers whose body passes kCap (TooLarge),
// malformed bytes (Malformed), and connections that close before the answer ends (CutShort).
TEST(HttpAnswerReader, ReadsEveryFramingAndEveryFaultAlikeHoweverTheBytesAreSplit) {
    // The status line most rows share; rows about another version or status write their own.
    const QByteArray ok = "HTTP/1.1 200 OK\r\n";
    const struct {
        const char* name;
        QByteArray bytes;
        bool ends; // the connection closes after the bytes
        Outcome expected;
    } rows[] = {
        {"a body of the announced length",
         ok + "Content-Length: 5\r\n\r\nhello",
         false,
         {Stage::Complete, Fault::None, 200, "hello", true}},
        {"an empty body", ok + "Content-Length: 0\r\n\r\n", false, {Stage::Complete, Fault::None, 200, "", true}},
        {"the same length twice",
         ok + "Content-Length: 2, 2\r\nContent-Length: 2\r\n\r\nhi",
         false,
         {Stage::Complete, Fault::None, 200, "hi", true}},
        {"chunks with extensions, spaces and trailers",
         ok + "Transfer-Encoding: chunked\r\n\r\n5;name=value\r\nhello\r\n06 ; a=\"b;c\"\r\n world\r\n0;last\r\n"
              "Expires: never\r\n\r\n",
         false,
         {Stage::Complete, Fault::None, 200, "hello world", true}},
        {"chunk sizes with leading zeros and capitals",
         ok + "Transfer-Encoding: chunked\r\n\r\n00A\r\n0123456789\r\n0\r\n\r\n",
         false,
         {Stage::Complete, Fault::None, 200, "0123456789", true}},
        {"lines ended by a bare line feed",
         "HTTP/1.1 200 OK\nContent-Length: 2\n\nhi",
         false,
         {Stage::Complete, Fault::None, 200, "hi", true}},
        {"a body that ends with the connection",
         ok + "Content-Type: text/plain\r\n\r\nabc",
         true,
         {Stage::Complete, Fault::None, 200, "abc", false}},
        {"chunks as the last of two codings",
         ok + "Transfer-Encoding: gzip, chunked\r\n\r\n1\r\nz\r\n0\r\n\r\n",
         false,
         {Stage::Complete, Fault::None, 200, "z", true}},
        {"another coding last: the body ends with the connection",
         ok + "Transfer-Encoding: gzip\r\n\r\nzz",
         true,
         {Stage::Complete, Fault::None, 200, "zz", false}},
        {"chunks beside a length: the chunks frame it, the connection is not kept",
         ok + "Content-Length: 99\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nhi\r\n0\r\n\r\n",
         false,
         {Stage::Complete, Fault::None, 200, "hi", false}},
        {"the service closes after the answer",
         ok + "Connection: close\r\nContent-Length: 2\r\n\r\nhi",
         false,
         {Stage::Complete, Fault::None, 200, "hi", false}},
        {"HTTP/1.0 keeps nothing unless it says so",
         "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nhi",
         false,
         {Stage::Complete, Fault::None, 200, "hi", false}},
        {"HTTP/1.0 that keeps the connection",
         "HTTP/1.0 200 OK\r\nConnection: Keep-Alive\r\nContent-Length: 0\r\n\r\n",
         false,
         {Stage::Complete, Fault::None, 200, "", true}},
        {"no content: whatever follows is no answer",
         "HTTP/1.1 204 No Content\r\n\r\nextra",
         false,
         {Stage::Complete, Fault::None, 204, "", true, "extra"}},
        {"bytes past the announced length are left",
         ok + "Content-Length: 2\r\n\r\nokEXTRA",
         false,
         {Stage::Complete, Fault::None, 200, "ok", true, "EXTRA"}},
        {"an interim answer, then the answer",
         "HTTP/1.1 100 Continue\r\n\r\n" + ok + "Content-Length: 1\r\n\r\n!",
         false,
         {Stage::Complete, Fault::None, 200, "!", true}},
        {"a redirection is an answer like any",
         "HTTP/1.1 302 Found\r\nLocation: /x\r\nContent-Length: 0\r\n\r\n",
         false,
         {Stage::Complete, Fault::None, 302, "", true}},
        {"a status line without a reason",
         "HTTP/1.1 500\r\nContent-Length: 1\r\n\r\nx",
         false,
         {Stage::Complete, Fault::None, 500, "x", true}},

        {"a length past the cap is refused at once",
         ok + "Content-Length: 17\r\n\r\n",
         false,
         {Stage::TooLarge, Fault::None, 200, "", false}},
        {"a length past any number",
         ok + "Content-Length: 123456789012345678901234567890\r\n\r\n",
         false,
         {Stage::TooLarge, Fault::None, 200, "", false}},
        {"chunks that grow past the cap",
         ok + "Transfer-Encoding: chunked\r\n\r\n8\r\n12345678\r\n9\r\n123456789\r\n",
         false,
         {Stage::TooLarge, Fault::None, 200, "", false}},
        {"a chunk size past any number",
         ok + "Transfer-Encoding: chunked\r\n\r\n10000000000000000\r\nx",
         false,
         {Stage::TooLarge, Fault::None, 200, "", false}},
        {"a body until the end that grows past the cap",
         "HTTP/1.1 500 Oops\r\n\r\n" + QByteArray(17, 'x'),
         false,
         {Stage::TooLarge, Fault::None, 500, "", false}},

        {"not HTTP at all", "this is not HTTP at all\r\n\r\n", false, {Stage::Failed, Fault::Malformed, {}, "", false}},
        {"another version", "HTTP/2 200 OK\r\n\r\n", false, {Stage::Failed, Fault::Malformed, {}, "", false}},
        {"a status of two digits", "HTTP/1.1 20 OK\r\n\r\n", false, {Stage::Failed, Fault::Malformed, {}, "", false}},
        {"a status below 100", "HTTP/1.1 099 Odd\r\n\r\n", false, {Stage::Failed, Fault::Malformed, {}, "", false}},
        {"a switch of protocols nobody asked for",
         "HTTP/1.1 101 Switching\r\n\r\n",
         false,
         {Stage::Failed, Fault::Malformed, 101, "", false}},
        {"a line folded onto the header before",
         ok + "X-A: b\r\n  c\r\n\r\n",
         false,
         {Stage::Failed, Fault::Malformed, 200, "", false}},
        {"a header without a colon", ok + "Nonsense\r\n\r\n", false, {Stage::Failed, Fault::Malformed, 200, "", false}},
        {"a length that is no number",
         ok + "Content-Length: -5\r\n\r\n",
         false,
         {Stage::Failed, Fault::Malformed, 200, "", false}},
        {"two lengths that differ",
         ok + "Content-Length: 3\r\nContent-Length: 4\r\n\r\nabcd",
         false,
         {Stage::Failed, Fault::Malformed, 200, "", false}},
        {"a chunk size that is no number",
         ok + "Transfer-Encoding: chunked\r\n\r\nzz\r\n",
         false,
         {Stage::Failed, Fault::Malformed, 200, "", false}},
        {"an empty chunk size",
         ok + "Transfer-Encoding: chunked\r\n\r\n;x\r\n",
         false,
         {Stage::Failed, Fault::Malformed, 200, "", false}},
        {"a chunk longer than its size",
         ok + "Transfer-Encoding: chunked\r\n\r\n2\r\nhiXX\r\n",
         false,
         {Stage::Failed, Fault::Malformed, 200, "", false}},

        {"a body shorter than its length when the connection ends",
         ok + "Content-Length: 10\r\n\r\nabc",
         true,
         {Stage::Failed, Fault::CutShort, 200, "", false}},
        {"chunks cut before their last",
         ok + "Transfer-Encoding: chunked\r\n\r\n2\r\nhi\r\n",
         true,
         {Stage::Failed, Fault::CutShort, 200, "", false}},
        {"a head cut short", ok + "Content-Le", true, {Stage::Failed, Fault::CutShort, 200, "", false}},
        {"nothing at all", "", true, {Stage::Failed, Fault::CutShort, {}, "", false}},
    };
    for (const auto& row : rows) {
        // The whole answer in one piece.
        EXPECT_EQ(read(row.bytes, {}, row.ends), row.expected) << row.name << ", whole";
        // One cut at each inner position: n bytes give n - 1 feedings of two pieces each.
        for (qsizetype cut = 1; cut < row.bytes.size(); ++cut)
            EXPECT_EQ(read(row.bytes, {cut}, row.ends), row.expected) << row.name << ", split at " << cut;
        // All n - 1 cuts at once, so every line ending, length, chunk size and "\r\n" arrives
        // split across pieces.
        QList<qsizetype> everyByte;
        for (qsizetype cut = 1; cut < row.bytes.size(); ++cut)
            everyByte << cut;
        EXPECT_EQ(read(row.bytes, everyByte, row.ends), row.expected) << row.name << ", byte by byte";
    }
}

// The answer starts with its first byte, not with the first call: an empty piece leaves hasStarted
// false.
TEST(HttpAnswerReader, SaysWhetherAnyByteOfAnAnswerCame) {
    HttpAnswerReader reader(kCap);
    EXPECT_FALSE(reader.hasStarted());
    reader.feed("");
    EXPECT_FALSE(reader.hasStarted());
    // A single byte of a status line is enough, long before the line can be read.
    reader.feed("H");
    EXPECT_TRUE(reader.hasStarted());
}

// A peer that never ends a head, a chunk line or its trailers is refused once the part passes its bound, and the
// reader never takes more than the bound of it.
TEST(HttpAnswerReader, AHeadThatNeverEndsIsRefusedWithinItsBound) {
    const QByteArray ok = "HTTP/1.1 200 OK\r\n";
    const QByteArray chunked = ok + "Transfer-Encoding: chunked\r\n\r\n";
    // `start` is a valid prefix that must be taken whole, and `endless` is the part that is never
    // finished.
    const struct {
        const char* name;
        QByteArray start;
        QByteArray endless; // sent again and again
    } rows[] = {
        {"a status line", "HTTP/1.1 200 ", "O"},
        {"a header line", ok + "X-Long: ", "a"},
        {"header lines", ok, "X-Many: a\r\n"},
        {"a chunk size's extensions", chunked + "5;", "x=y;"},
        {"trailers", chunked + "0\r\n", "X-Trailer: a\r\n"},
    };
    for (const auto& row : rows) {
        HttpAnswerReader reader(kCap);
        // The prefix alone is well formed, so the reader takes all of it and is not done yet.
        qsizetype used = reader.feed(row.start);
        EXPECT_EQ(used, row.start.size()) << row.name;
        // About 4096 bytes made of whole copies, so each piece ends on a copy boundary. For
        // example, "x=y;" of 4 bytes gives 1024 copies.
        const QByteArray piece = row.endless.repeated(4096 / row.endless.size());
        // Stops after a mebibyte offered, or as soon as the reader is done. A reader that kept
        // taking bytes without failing would leave the loop here and then fail the stage check.
        for (qsizetype sent = 0; sent < 1024 * 1024 && !reader.isDone(); sent += piece.size())
            used += reader.feed(piece);
        EXPECT_EQ(reader.stage(), Stage::Failed) << row.name;
        EXPECT_EQ(reader.fault(), Fault::Malformed) << row.name;
        // `used` counts only the bytes taken, so this bounds what the reader keeps of the endless
        // part to kMaxHeadBytes past the prefix.
        EXPECT_LE(used, row.start.size() + HttpAnswerReader::kMaxHeadBytes) << row.name;
    }
}

} // namespace
} // namespace ombrix
