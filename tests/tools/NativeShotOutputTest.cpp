/*
 * Tests NativeShotOutput, which writes PNG files and prints stdout lines, either at once or in
 * order through a Queue. While a Queue is alive, line and save are handed over and carried out in
 * the order given. finish waits for them and throws NativeFlowError if a picture could not be
 * written or encoded. After a failure, anything given later is neither written nor printed, and
 * the failure is not carried into the next Queue.
 */
#include "foundation/NativeFlowError.h"
#include "support/TestSupport.h"
#include "tools/NativeShotOutput.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace ombrix {
namespace {

// A 64×48 solid image, so two calls with one colour give identical pixels and, once encoded,
// identical PNG bytes.
QImage swatch(QColor colour) {
    QImage image(64, 48, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return image;
}

// Returns empty bytes when the file cannot be opened, so a missing file compares unequal to any
// real PNG.
QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(NativeShotOutput, AQueueWritesTheSameBytesAndLinesInTheirOrder) {
    QTemporaryDir folder;
    const QDir at(folder.path());
    // Stdout is captured so the test can check that queued lines come out in the order given,
    // interleaved with the saves.
    testing::internal::CaptureStdout();
    {
        // The queue is scoped so it is gone before stdout is read back and the files are compared.
        NativeShotOutput::Queue queue;
        NativeShotOutput::line(QStringLiteral("first"));
        NativeShotOutput::save(at.filePath("red.png"), swatch(Qt::red), QStringLiteral("no red"));
        NativeShotOutput::line(QStringLiteral("after red"));
        NativeShotOutput::save(at.filePath("blue.png"), swatch(Qt::blue), QStringLiteral("no blue"));
        NativeShotOutput::line(QStringLiteral("after blue"));
        // finish is called before the checks so every queued write and print has happened.
        queue.finish();
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "first\nafter red\nafter blue\n");
    // A queued save must produce exactly the bytes NativeShotOutput::png gives for the same image.
    EXPECT_EQ(contents(at.filePath("red.png")), NativeShotOutput::png(swatch(Qt::red)));
    EXPECT_EQ(contents(at.filePath("blue.png")), NativeShotOutput::png(swatch(Qt::blue)));

    // With no queue open everything happens at once, to the same bytes.
    NativeShotOutput::save(at.filePath("now.png"), swatch(Qt::red), QStringLiteral("no red"));
    EXPECT_EQ(contents(at.filePath("now.png")), contents(at.filePath("red.png")));
}

TEST(NativeShotOutput, NothingGivenAfterAFailedPictureIsWrittenOrPrinted) {
    QTemporaryDir folder;
    const QDir at(folder.path());
    // A folder stands where the second picture should go.
    ASSERT_TRUE(at.mkdir("taken.png"));
    testing::internal::CaptureStdout();
    QString failure;
    {
        NativeShotOutput::Queue queue;
        // As a render does: its line, then its picture.
        NativeShotOutput::line(QStringLiteral("render before.png"));
        NativeShotOutput::save(at.filePath("before.png"), swatch(Qt::red), QStringLiteral("no red"));
        NativeShotOutput::line(QStringLiteral("render taken.png"));
        NativeShotOutput::save(at.filePath("taken.png"), swatch(Qt::green), QStringLiteral("no green"));
        // The failure of taken.png may be found before or after these calls. Either they throw
        // here, or the worker drops them; the catch lets both timings pass.
        try {
            // Given when the failure may already be known: refused then, or dropped by the worker.
            NativeShotOutput::line(QStringLiteral("render after.png"));
            NativeShotOutput::save(at.filePath("after.png"), swatch(Qt::blue), QStringLiteral("no blue"));
        } catch (const NativeFlowError&) {
        }
        try {
            // finish reports the failure that stopped the queue, and its message must name the
            // path that could not be written.
            queue.finish();
        } catch (const NativeFlowError& error) {
            failure = error.message;
        }
    }
    // Only the lines given before the failing save appear. The line for after.png is dropped along
    // with its picture.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "render before.png\nrender taken.png\n");
    EXPECT_TRUE(failure.contains(at.filePath("taken.png"))) << failure.toStdString();
    EXPECT_TRUE(QFile::exists(at.filePath("before.png")));
    EXPECT_FALSE(QFile::exists(at.filePath("after.png")));

    // The failure belonged to that queue: a new one starts clean.
    NativeShotOutput::Queue next;
    // Neither check nor finish on a fresh Queue may throw the earlier queue's failure.
    EXPECT_NO_THROW(NativeShotOutput::check());
    EXPECT_NO_THROW(next.finish());
}

TEST(NativeShotOutput, APictureThatDoesNotEncodeFailsWithItsText) {
    QTemporaryDir folder;
    NativeShotOutput::Queue queue;
    // A null QImage cannot be encoded, so the failure surfaces at finish with the text given to
    // save as its message.
    NativeShotOutput::save(QDir(folder.path()).filePath("null.png"), QImage(), QStringLiteral("Toast export failed"));
    try {
        queue.finish();
        FAIL() << "a null image encodes to nothing";
    } catch (const NativeFlowError& error) {
        EXPECT_EQ(error.message, "Toast export failed");
    }
}

} // namespace
} // namespace ombrix
