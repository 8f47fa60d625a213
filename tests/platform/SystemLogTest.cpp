#include "platform/SystemLog.h"

#include <QRegularExpression>
#include <QTemporaryFile>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace ombrix {
namespace {

// A pipe that the test drains only when it says so, as a terminal stopped with Ctrl-S or a parent that never reads.
struct Pipe {
    int ends[2] = {-1, -1};
    Pipe() { EXPECT_EQ(::pipe2(ends, O_CLOEXEC), 0); }
    ~Pipe() {
        ::close(ends[0]);
        ::close(ends[1]);
    }
    int writer() const { return ends[1]; }
    // Everything written so far.
    QByteArray drain() const {
        const int flags = ::fcntl(ends[0], F_GETFL);
        ::fcntl(ends[0], F_SETFL, flags | O_NONBLOCK);
        QByteArray all;
        char buffer[65536];
        ssize_t count = 0;
        while ((count = ::read(ends[0], buffer, sizeof buffer)) > 0)
            all.append(buffer, count);
        ::fcntl(ends[0], F_SETFL, flags);
        return all;
    }
};

QByteArray lineOf(int number, int width) {
    const QByteArray head = QByteArray::number(number) + ' ';
    return head + QByteArray(width - head.size(), 'x');
}

TEST(SystemLogStream, APipeNobodyReadsNeverHoldsTheWriterAndOnlyWholeLinesGetThrough) {
    Pipe pipe;
    SystemLog::Stream stream(pipe.writer());
    // Far more than the pipe holds: without the non-blocking writes this would never return.
    constexpr int kLines = 4000;
    for (int i = 0; i < kLines; ++i)
        stream.write(lineOf(i, 199));
    EXPECT_GT(stream.dropped(), 0);
    EXPECT_EQ(::fcntl(pipe.writer(), F_GETFL) & O_NONBLOCK, 0)
        << "the descriptor the program shares with others is left blocking";

    const QByteArray first = pipe.drain();
    stream.write("tallyport: after");
    QList<QByteArray> lines = (first + pipe.drain()).split('\n');
    ASSERT_EQ(lines.takeLast(), QByteArray());
    ASSERT_EQ(lines.takeLast(), "tallyport: after");
    // Whole lines in order; each gap is told by a notice once there is room again, and together they count every
    // line that was written.
    const QRegularExpression notice(
        QStringLiteral("^tallyport: (\\d+) log lines? dropped while standard error was not read$"));
    int next = 0;
    int notices = 0;
    for (const QByteArray& line : lines) {
        const auto told = notice.match(QString::fromUtf8(line));
        if (told.hasMatch()) {
            next += told.captured(1).toInt();
            ++notices;
        } else {
            ASSERT_EQ(line, lineOf(next, 199));
            ++next;
        }
    }
    EXPECT_EQ(next, kLines);
    EXPECT_GE(notices, 1);
    EXPECT_TRUE(notice.match(QString::fromUtf8(lines.last())).hasMatch()) << "the notice comes before the next line";
    EXPECT_EQ(stream.dropped(), 0);
}

TEST(SystemLogStream, ALineCutByAFullPipeIsFinishedBeforeAnythingElse) {
    Pipe pipe;
    // Two pages: the first line takes most of one, the second fills the other and waits with the rest.
    ASSERT_EQ(::fcntl(pipe.writer(), F_SETPIPE_SZ, 8192), 8192);
    SystemLog::Stream stream(pipe.writer());
    const QByteArray one(3000, 'a');
    const QByteArray two(5999, 'b');
    stream.write(one);
    stream.write(two);
    EXPECT_EQ(stream.dropped(), 0) << "a line that partly fitted is finished later, not dropped";
    stream.write("dropped: the pipe is still full");
    EXPECT_EQ(stream.dropped(), 1);
    const QByteArray first = pipe.drain();
    EXPECT_LT(first.size(), one.size() + two.size() + 2);
    stream.write("next");
    EXPECT_EQ(first + pipe.drain(),
              one + '\n' + two + '\n' + "tallyport: 1 log line dropped while standard error was not read\nnext\n");
}

TEST(SystemLogStream, AFileTakesEveryLineAtItsEnd) {
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    file.write("before\n");
    file.flush();
    {
        SystemLog::Stream stream(file.handle());
        for (int i = 0; i < 3; ++i)
            stream.write(lineOf(i, 20));
        EXPECT_EQ(stream.dropped(), 0);
    }
    file.seek(0);
    EXPECT_EQ(file.readAll(), "before\n" + lineOf(0, 20) + '\n' + lineOf(1, 20) + '\n' + lineOf(2, 20) + '\n');
}

} // namespace
} // namespace ombrix
