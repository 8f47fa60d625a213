/*
 * Checks the native tower bar's sample data and its preview widget. The sample waiting frame and
 * the five sample rows must be fixed functions of one moment. Each row must reduce to the expected
 * chip and tooltip. The preview must draw on its scheme's grey with the fourth chip faded. The
 * preview is rendered at a device pixel ratio of 2, so each pixel the test reads is at twice the
 * widget's logical coordinate.
 */
#include "tools/NativeTowerBarSamples.h"
#include "design/ui/KitEnvironment.h"
#include "support/TestSupport.h"
#include "tools/ui/NativeTowerBarPreview.h"
#include "tower/TowerGlyph.h"

#include <QImage>

#include <gtest/gtest.h>

namespace ombrix {
namespace {

// Every expected time below is this moment plus or minus a literal offset, so the comparisons are
// exact.
constexpr double kSampleNow = 1'765'700'000'000;

// Equal frames at the same moment, and unequal ones a single unit later, show the frame follows
// the moment it is given and nothing else.
TEST(NativeTowerBarSamples, CallsAreAPureFunctionOfTheMoment) {
    const WaitingFrame frame = NativeTowerBarSamples::calls(kSampleNow);
    EXPECT_EQ(frame, NativeTowerBarSamples::calls(kSampleNow));
    EXPECT_NE(frame, NativeTowerBarSamples::calls(kSampleNow + 1));
    EXPECT_EQ(frame.at, kSampleNow);
    EXPECT_TRUE(frame.daemon);
    EXPECT_EQ(frame.registry, true);
    EXPECT_FALSE(frame.alertMinutes);
    ASSERT_EQ(frame.sessions.size(), 3);

    // Expected values for one session; `ago` is subtracted from the moment to give its since, so
    // a1's since is kSampleNow - 240'000.
    struct Row {
        const char* id;
        const char* kind;
        const char* reason;
        double ago;
        std::optional<QString> target;
        std::optional<qint32> pid;
    };
    // Only the finished session has a pid and no target; the two asking ones have a target and no
    // pid.
    const std::vector<Row> rows = {
        {"a1", "claude", "permission", 240'000, QStringLiteral("claude/a1"), std::nullopt},
        {"a2", "codex", "question", 60'000, QStringLiteral("codex/a2"), std::nullopt},
        {"a3", "claude", "done", 720'000, std::nullopt, 4242},
    };
    for (qsizetype i = 0; i < 3; ++i) {
        const WaitingSession& s = frame.sessions[i];
        EXPECT_EQ(s.id, rows[i].id);
        // The session name is the id with an "s-" prefix, so a1 gives "s-a1".
        EXPECT_EQ(s.session, QStringLiteral("s-") + rows[i].id);
        EXPECT_EQ(s.kind, QString(rows[i].kind));
        EXPECT_EQ(s.reason, rows[i].reason);
        EXPECT_EQ(s.since, kSampleNow - rows[i].ago);
        EXPECT_EQ(s.target, rows[i].target);
        EXPECT_EQ(s.pid, rows[i].pid);
    }
    // The finished session never asks.
    EXPECT_EQ(frame.asking().size(), 2);
    // With a3 left out, the last asking entry is a2.
    EXPECT_EQ(frame.asking().last().id, "a2");
}

// Each sample row pairs a tower frame with a waiting frame, and chip() reduces the pair to the
// tray's chip. Of the two flags, the first is set only on the waiting row and the second only on
// the unknown row.
TEST(NativeTowerBarSamples, FiveChipsReadAsTheTrayWould) {
    const QString locale = QStringLiteral("en_US");
    const auto rows = NativeTowerBarSamples::rows(kSampleNow);
    ASSERT_EQ(rows.size(), 5);
    using Chip = NativeTowerBarSamples::Chip;
    // The soon and out titles are the same glyph titles built from the agent times that the row
    // frames carry, checked below.
    const QList<Chip> expected = {
        {"calm", "", false, false},
        {"soon", TowerGlyph::title(kSampleNow + 5'400'000, locale), false, false},
        {"out", TowerGlyph::title(kSampleNow + 7'200'000, locale), false, false},
        {"unknown", "", false, true},
        // The waiting count wins over the frame's clock.
        {"waiting", TowerGlyph::count(2), true, false},
    };
    for (qsizetype i = 0; i < rows.size(); ++i) {
        // The row index is streamed so a failure names its row.
        EXPECT_EQ(NativeTowerBarSamples::chip(rows[i].frame, rows[i].waiting, kSampleNow, locale), expected[i]) << i;
        EXPECT_EQ(rows[i].frame.at, kSampleNow) << i;
        EXPECT_EQ(rows[i].frame.focus, QStringLiteral("claude")) << i;
    }
    EXPECT_EQ(rows[3].frame.agents.size(), 1);
    // The out row's agent has nothing free and returns at kSampleNow + 7'200'000, the time its
    // chip title shows.
    EXPECT_EQ(rows[2].frame.agents[0].free, 0);
    EXPECT_EQ(rows[2].frame.agents[0].backAt, kSampleNow + 7'200'000);
    EXPECT_EQ(rows[1].frame.agents[1].wallAt, kSampleNow + 108'000'000);
    // The waiting row reuses the calls() frame at the same moment, which is why its chip shows
    // count(2), one for each asking session.
    EXPECT_EQ(rows[4].waiting, NativeTowerBarSamples::calls(kSampleNow));

    const QString english = NativeTowerBarSamples::tooltip(rows[4].frame, rows[4].waiting, kSampleNow, false, locale);
    const QString french = NativeTowerBarSamples::tooltip(rows[4].frame, rows[4].waiting, kSampleNow, true, "fr_FR");
    // Four newlines make five lines.
    EXPECT_EQ(english.count(u'\n'), 4) << "two agents and three sessions";
    EXPECT_NE(english, french);
    // Two calls to now() in a row give equal values.
    EXPECT_EQ(NativeTowerBarSamples::now(), NativeTowerBarSamples::now());
}

TEST(NativeTowerBarPreview, DrawsOnItsSchemesGreyWithTheFourthChipFaded) {
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        NativeTowerBarPreview preview(false, QStringLiteral("en_US"));
        KitEnvironment::setScheme(&preview, scheme);
        preview.resize(NativeTowerBarPreview::kWidth, NativeTowerBarPreview::kHeight);
        // The image is twice the widget size at ratio 2, so logical point (x, y) lands on pixel
        // (2x, 2y).
        QImage image(preview.size() * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        preview.render(&image);
        image.save(test::outputPath(
            QStringLiteral("tools/menubar-%1.png").arg(scheme == ColorScheme::dark ? "dark" : "light")));
        // The expected background grey is qRound(0.16 * 255) = 41 on dark and qRound(0.95 * 255) =
        // 242 on light.
        const int grey = scheme == ColorScheme::dark ? qRound(0.16 * 255) : qRound(0.95 * 255);
        // Pixel (2, 2) is logical (1, 1), in the background corner; equal red and blue mean a
        // neutral grey.
        const QColor corner = image.pixelColor(2, 2);
        EXPECT_NEAR(corner.red(), grey, 1);
        EXPECT_EQ(corner.red(), corner.blue());

        // Somewhere in each chip's sprite the ink is at full strength, except in the faded fourth one.
        const auto darkest = [&](int row) {
            // The scan starts from the background end of the range, 0 on dark and 255 on light, so
            // max finds the brightest ink and min the darkest.
            int extreme = scheme == ColorScheme::dark ? 0 : 255;
            // Row r's chip top is the padding plus r times the chip height and a 14-point gap,
            // doubled for the pixel ratio.
            const int top = 2 * (NativeTowerBarPreview::kPadding + row * (NativeTowerBarPreview::kChipHeight + 14));
            // It scans the chip's full height and the first 30 points past the left padding.
            for (int y = top; y < top + 2 * NativeTowerBarPreview::kChipHeight; ++y)
                for (int x = 2 * NativeTowerBarPreview::kPadding; x < 2 * (NativeTowerBarPreview::kPadding + 30); ++x) {
                    const int v = image.pixelColor(x, y).red();
                    extreme = scheme == ColorScheme::dark ? std::max(extreme, v) : std::min(extreme, v);
                }
            return extreme;
        };
        // Ink at full strength is white on dark and black on light.
        const int full = scheme == ColorScheme::dark ? 255 : 0;
        EXPECT_NEAR(darkest(0), full, 8);
        // The fourth chip never comes within 60 of full strength, so it reads as faded.
        EXPECT_GT(std::abs(darkest(3) - full), 60);
    }
}

} // namespace
} // namespace ombrix
