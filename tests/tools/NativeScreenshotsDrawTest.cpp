/*
 * Tests NativeScreenshots::draw on a small Swatch widget. The first test checks how often the fit
 * callback is asked, that the view gets the dark scheme and is destroyed with its window, the
 * printed render line, and a picture twice the frame size. The second test checks that an
 * unwritable target throws NativeFlowError and leaves no file.
 */
#include "design/ui/KitEnvironment.h"
#include "foundation/NativeFlowError.h"
#include "support/TestSupport.h"
#include "tools/ui/NativeScreenshots.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QWidget>

#include <gtest/gtest.h>

namespace ombrix {
namespace {

// Fills itself in its scheme's colour and remembers the heights it was given.
class Swatch : public QWidget {
public:
    // Every height the widget is resized to, in order, so the test can tell whether the requested
    // height was applied.
    QList<int> heights;
    // The scheme read at the last paint, which shows what KitEnvironment gave the view.
    ColorScheme seen = ColorScheme::light;

protected:
    void resizeEvent(QResizeEvent*) override { heights << height(); }
    void paintEvent(QPaintEvent*) override {
        seen = KitEnvironment::scheme(this);
        QPainter(this).fillRect(rect(), seen == ColorScheme::dark ? Qt::black : Qt::white);
    }
};

TEST(NativeScreenshotsDraw, FollowsTheFitAndWritesTwiceTheSize) {
    const QString folder = test::outputPath(QStringLiteral("tools/draw"));
    QDir().mkpath(folder);
    const QString file = folder + QStringLiteral("/swatch-dark.png");
    auto swatch = std::make_unique<Swatch>();
    // The QPointer becomes null once draw destroys the view, which the test later checks.
    QPointer<Swatch> seen(swatch.get());
    ColorScheme scheme = ColorScheme::light;
    QList<int> heights;
    int asked = 0;
    // Copies the swatch's state while the swatch still exists and counts the calls. It always
    // answers 365.2, which appears as frame=366.
    const auto fit = [&]() -> std::optional<double> {
        ++asked;
        if (seen) {
            scheme = seen->seen;
            heights = seen->heights;
        }
        return 365.2;
    };

    testing::internal::CaptureStdout();
    NativeScreenshots::draw(std::move(swatch), 400, true, file, NativeScreenshots::kWidth, fit);
    const std::string out = testing::internal::GetCapturedStdout();

    // The written size is twice the frame: 732 = 2 × 366.
    EXPECT_EQ(out, "render swatch-dark.png frame=366 expected=366 size=840x732\n");
    EXPECT_EQ(asked, 3);
    EXPECT_FALSE(seen) << "the view goes with its window";
    EXPECT_EQ(scheme, ColorScheme::dark);
    // The swatch was given the requested 400 pixel height at some point before the fit took over.
    EXPECT_TRUE(heights.contains(400));
    const QImage image(file);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(840, 732));
    // Black at (10, 10) shows that the dark scheme reached the painted view.
    EXPECT_EQ(image.pixelColor(10, 10), QColor(Qt::black));
}

TEST(NativeScreenshotsDraw, AnUnwritableFileIsAnError) {
    // A plain file stands where the folder should be.
    const QString blocker = test::outputPath(QStringLiteral("tools/draw/blocker"));
    // Creates a plain file at this path, so the picture's parent folder cannot exist and the write
    // must fail.
    QFile(blocker).open(QIODevice::WriteOnly);
    const QString file = blocker + QStringLiteral("/swatch.png");
    testing::internal::CaptureStdout();
    EXPECT_THROW(NativeScreenshots::draw(std::make_unique<Swatch>(), 200, false, file, 100), NativeFlowError);
    testing::internal::GetCapturedStdout();
    // Nothing is left at the target after the failure.
    EXPECT_FALSE(QFile::exists(file));
}

} // namespace
} // namespace ombrix
