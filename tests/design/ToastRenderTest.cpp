/*
 * Renders each sample style with Toast::compose and Toast::render at scales 1 and 2. It checks the
 * image size, the 26-point transparent margin and an opaque pill middle. It then follows one
 * composition through an arrival at t = 10 and a leave at t = 20 using renderAt, and checks that a
 * frame a second after the leave starts is fully transparent. Images are saved under the test
 * output path for inspection.
 */
#include "design/OmbTokens.h"
#include "design/Pixels.h"
#include "design/Toast.h"
#include "support/TestSupport.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cmath>

namespace ombrix {
namespace {

struct Sample {
    const char* name;
    Toast::Style style;
};

// Covers each ink, an action label, and a title with an emoji and a CJK character.
QList<Sample> samples() {
    return {
        {"calm", {"ALL GOOD", "Claude has room again", Pixels::calm(), Toast::calmInk()}},
        {"soon", {"RUNNING LOW", "Claude · 12% left until 14:05", Pixels::soon(), Toast::soonInk(), "Move"}},
        {"out", {"OUT", "Codex is out until tomorrow", Pixels::out(), Toast::outInk()}},
        {"waiting",
         {"WAITING \U0001F600 \u4e2d", "A session waits on you", Pixels::waiting(), OmbTokens::dark.waiting.color(),
          "Show"}},
        {"no-sprite", {"HI", "", {}, Toast::calmInk()}},
    };
}

// Transparent pixels all round the pill, `band` pixels deep.
bool marginsClear(const QImage& image, int band) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const bool inBand = x < band || y < band || x >= image.width() - band || y >= image.height() - band;
            if (inBand && qAlpha(image.pixel(x, y)) != 0) {
                ADD_FAILURE() << x << "," << y << " alpha " << qAlpha(image.pixel(x, y));
                return false;
            }
        }
    return true;
}

TEST(ToastRender, EachStyleAtRestAndMidArrivalHasThePanelSizeAndClearMargins) {
    for (const Sample& sample : samples()) {
        for (const double scale : {1.0, 2.0}) {
            const Toast::Composition composition = Toast::compose(sample.style, scale);
            const auto rest = Toast::render(sample.style, scale);
            ASSERT_TRUE(rest) << sample.name;
            // Width is the composition's width in points times the scale, rounded up; height is
            // 104 points times the scale.
            EXPECT_EQ(rest->width(), int(std::ceil(composition.size.width() * scale))) << sample.name;
            EXPECT_EQ(rest->height(), int(104 * scale)) << sample.name;
            if (scale == 2.0) {
                // At scale 2, 52 pixels is the 26-point margin.
                EXPECT_TRUE(marginsClear(*rest, 52)) << sample.name;
            }
            // The pill itself is drawn: its middle is opaque.
            EXPECT_EQ(qAlpha(rest->pixel(rest->width() / 2, rest->height() / 2)), 255) << sample.name;
            if (scale == 2.0)
                rest->save(test::outputPath(QStringLiteral("toast/%1-rest.png").arg(sample.name)));
        }
        Toast::Composition moving = Toast::compose(sample.style, 2);
        Toast::arrive(moving, 10, false);
        for (const double at : {0.05, 0.12, 0.3}) {
            const auto frame = Toast::renderAt(moving, 10 + at, 2);
            ASSERT_TRUE(frame);
            EXPECT_EQ(frame->size(), QSize(int(std::ceil(moving.size.width() * 2)), 208));
            frame->save(
                test::outputPath(QStringLiteral("toast/%1-arrive-%2ms.png").arg(sample.name).arg(int(at * 1000))));
        }
        Toast::leave(moving.stage, 20, false);
        const auto leaving = Toast::renderAt(moving, 20.08, 2);
        ASSERT_TRUE(leaving);
        leaving->save(test::outputPath(QStringLiteral("toast/%1-leave-80ms.png").arg(sample.name)));
        const auto gone = Toast::renderAt(moving, 21, 2);
        ASSERT_TRUE(gone);
        // A band half the image's height, 104 of 208 rows, covers every pixel, so the whole frame
        // must be transparent.
        EXPECT_TRUE(marginsClear(*gone, gone->height() / 2)) << "out of sight after leaving";
    }
}

} // namespace
} // namespace ombrix
