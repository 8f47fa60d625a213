/*
 * Tests for the gallery's small helpers and its renderer. KitWords picks the French or English
 * text by a flag. KitFrame turns a point width and a fitted height into whole points and doubled
 * pixels. KitClock places a wall time in a time zone. KitGallery renders widgets into PNG files,
 * printing one "render" line per file written and stopping at the first write that fails. The draw
 * tests also check that each window is closed whether or not its write succeeded.
 */
#include "tools/ui/KitGallery.h"
#include "foundation/NativeFlowError.h"
#include "support/TestSupport.h"
#include "tools/KitFrame.h"
#include "tools/KitWords.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace ombrix {
namespace {

using namespace std::chrono_literals;

// Empty parts are dropped, so the trailing newline of the captured output adds no line.
QStringList lines(const std::string& out) {
    return QString::fromStdString(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

TEST(KitWords, PicksTheFrenchTextFirstAndTheEnglishOneSecond) {
    const QString french = QStringLiteral("Plus tard");
    const QString english = QStringLiteral("Not Now");
    // A true flag picks the first argument and a false flag picks the second.
    EXPECT_EQ(KitWords{true}(french, english), french);
    EXPECT_EQ(KitWords{false}(french, english), english);
}

TEST(KitFrame, RoundsTheFittingHeightUpAndDoublesForPixels) {
    struct Case {
        double width;
        double height;
        std::optional<QSize> points;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The height rounds up, so 731.4 gives 732 and 0.2 gives 1. A zero or negative width gives no
    // frame, and so does a zero, NaN or 1e9 height.
    const QList<Case> cases{
        {420, 731.4, QSize(420, 732)}, {460, 560, QSize(460, 560)}, {420, 1000, QSize(420, 1000)},
        {420, 0.2, QSize(420, 1)},     {0, 300, std::nullopt},      {420, 0, std::nullopt},
        {420, nan, std::nullopt},      {420, 1e9, std::nullopt},    {-420, 300, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto frame = KitFrame::of(c.width, c.height);
        ASSERT_EQ(frame.has_value(), c.points.has_value()) << c.width << "x" << c.height;
        if (!frame)
            continue;
        EXPECT_EQ(QSize(frame->width, frame->height), *c.points);
        EXPECT_EQ(frame->pixels(), *c.points * 2);
        // Pixels are points doubled, so the pixel height is always even.
        EXPECT_EQ(frame->pixels().height() % 2, 0);
    }
    EXPECT_EQ(KitFrame::of(420, 731.4)->text(), QStringLiteral("frame=420x732"));
}

TEST(KitClock, IsHalfPastFourOnTheDayAndTheFirstExistingTimeOnADayThatSkipsIt) {
    const QTimeZone paris("Europe/Paris");
    // The zone must be known to the system's time zone data, otherwise the cases below would mean
    // nothing.
    ASSERT_TRUE(paris.isValid());
    struct Case {
        QDate day;
        QTime time;
        QTime shown;
    };
    // A time inside the skipped hour is moved to 3:00, the first time that exists. A time in the
    // repeated hour is kept as given.
    const QList<Case> cases{
        {QDate(2026, 10, 26), QTime(16, 30), QTime(16, 30)},
        // Clocks go from 2:00 to 3:00 that night: 2:30 does not exist.
        {QDate(2026, 3, 29), QTime(2, 30), QTime(3, 0)},
        {QDate(2026, 3, 29), QTime(2, 0), QTime(3, 0)},
        // The hour that repeats in autumn exists.
        {QDate(2026, 10, 25), QTime(2, 30), QTime(2, 30)},
    };
    for (const Case& c : cases) {
        const QDateTime moment = KitClock::at(c.day, c.time, paris);
        EXPECT_EQ(moment.date(), c.day) << c.day.toString().toStdString();
        EXPECT_EQ(moment.time(), c.shown) << c.day.toString().toStdString();
    }
    const QDateTime now(QDate(2026, 10, 26), QTime(9, 41), paris);
    // The afternoon moment is 16:30 on the given day whatever the time of day passed in. It is
    // expressed as milliseconds since the epoch in a double.
    EXPECT_EQ(KitClock::afternoon(now),
              double(QDateTime(QDate(2026, 10, 26), QTime(16, 30), paris).toMSecsSinceEpoch()));
}

TEST(KitGallery, DrawsTheFiveSheetsInOrderAtTwiceTheirWidth) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    testing::internal::CaptureStdout();
    // The real settling time: this is the gallery as the screenshot run makes it.
    KitGallery::render(folder.path(), false, false);
    const QStringList printed = lines(testing::internal::GetCapturedStdout());

    const QStringList names{"kit-hero", "kit-brand", "kit-buttons", "kit-steps", "kit-menu"};
    // Exactly one printed line and one written file must exist for each of the five sheets.
    ASSERT_EQ(printed.size(), names.size()) << printed.join('\n').toStdString();
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).size(), names.size());
    for (qsizetype at = 0; at < names.size(); ++at) {
        const QString file = names[at] + QStringLiteral("-light.png");
        const QImage image(QDir(folder.path()).filePath(file));
        ASSERT_FALSE(image.isNull()) << file.toStdString();
        // The hero sheet is 460 points wide and the others 420. The printed frame height is the
        // pixel height halved.
        const int width = at == 0 ? 460 : 420;
        EXPECT_EQ(image.width(), 2 * width) << file.toStdString();
        EXPECT_EQ(image.height() % 2, 0);
        EXPECT_EQ(printed[at], QStringLiteral("render %1 frame=%2x%3 size=%4x%5")
                                   .arg(file)
                                   .arg(width)
                                   .arg(image.height() / 2)
                                   .arg(image.width())
                                   .arg(image.height()));
        // The copy is kept for inspection only: its result is not checked, so a failed copy does
        // not fail the test.
        QFile::copy(QDir(folder.path()).filePath(file), test::outputPath(QStringLiteral("kit-gallery/") + file));
    }
    // The hero is the welcome page at its own size.
    EXPECT_EQ(QImage(QDir(folder.path()).filePath("kit-hero-light.png")).size(), QSize(920, 1120));
}

TEST(KitGallery, TheFirstFailureStopsTheGalleryAndKeepsWhatWasDrawn) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // A folder where the third picture should go: it cannot be written.
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("kit-buttons-dark.png")));
    testing::internal::CaptureStdout();
    // With both flags true, the files are named "-dark". The settling time of 0ms keeps the run
    // short.
    EXPECT_THROW(KitGallery::render(folder.path(), true, true, 0ms), NativeFlowError);
    const QStringList printed = lines(testing::internal::GetCapturedStdout());
    ASSERT_EQ(printed.size(), 2);
    EXPECT_TRUE(printed[0].startsWith(QStringLiteral("render kit-hero-dark.png ")));
    EXPECT_TRUE(printed[1].startsWith(QStringLiteral("render kit-brand-dark.png ")));
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files),
              (QStringList{QStringLiteral("kit-brand-dark.png"), QStringLiteral("kit-hero-dark.png")}));
}

TEST(KitGallery, DrawFitsTheHeightToTheWidthAndClosesItsWindowEitherWay) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    auto label = std::make_unique<QLabel>(QString(QStringLiteral("Words that wrap over several lines. ")).repeated(12));
    label->setWordWrap(true);
    const int wanted = label->heightForWidth(200);
    // Matching the heightForWidth value, not the size hint, shows that draw fits the height to the
    // given width.
    ASSERT_GT(wanted, label->sizeHint().height()); // the hint would cut the text short
    // The QPointer goes null once the label is destroyed. That shows draw took the widget and
    // closed its window.
    QPointer<QLabel> watched = label.get();

    const QString file = QDir(folder.path()).filePath(QStringLiteral("wrapped.png"));
    QFile old(file);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("an older picture");
    old.close();
    testing::internal::CaptureStdout();
    KitGallery::draw(std::move(label), 200, false, file, 0ms);
    EXPECT_EQ(lines(testing::internal::GetCapturedStdout()),
              QStringList(QStringLiteral("render wrapped.png frame=200x%1 size=400x%2").arg(wanted).arg(2 * wanted)));
    EXPECT_EQ(QImage(file).size(), QSize(400, 2 * wanted)); // the old file is replaced
    EXPECT_TRUE(watched.isNull());

    // A failed write leaves no file under its name, prints nothing, and closes the window just the same.
    auto failing = std::make_unique<QLabel>(QStringLiteral("x"));
    watched = failing.get();
    const QString missing = QDir(folder.path()).filePath(QStringLiteral("no-such-folder/x.png"));
    testing::internal::CaptureStdout();
    EXPECT_THROW(KitGallery::draw(std::move(failing), 100, true, missing, 0ms), NativeFlowError);
    EXPECT_TRUE(testing::internal::GetCapturedStdout().empty());
    EXPECT_FALSE(QFileInfo::exists(missing));
    EXPECT_TRUE(watched.isNull());
    // No top-level window may stay visible after either draw call.
    for (QWidget* window : QApplication::topLevelWidgets())
        EXPECT_FALSE(window->isVisible()) << window->metaObject()->className();
}

} // namespace
} // namespace ombrix
