/*
 * Tests NativeToastSheet, which builds the eight sample toasts in English or French and stacks
 * their images on a grey sheet, and NativeRenderWatchdog, which calls a function if it is not
 * cancelled within its time. The sheet's geometry is checked with solid blocks of known size. The
 * real toasts are rendered, placed on a sheet, saved to the test output folder and checked to lie
 * fully inside the toast margin. The watchdog tests cover cancelling, destruction, an already
 * spent budget, and reading the budget from the environment.
 */
#include "tools/NativeToastSheet.h"
#include "support/TestSupport.h"
#include "tools/NativeRenderWatchdog.h"

#include <QImage>
#include <QSet>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

namespace ombrix {
namespace {

// A fixed clock value passed to styles, so captions that depend on the time are the same on every
// run.
constexpr double kNow = 1'765'700'000'000;

QImage block(int width, int height, QColor colour) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return image;
}

TEST(NativeToastSheet, EightToastsInBothLanguages) {
    const QList<Toast::Style> english = NativeToastSheet::styles(false, "en_US", kNow);
    const QList<Toast::Style> french = NativeToastSheet::styles(true, "fr_FR", kNow);
    ASSERT_EQ(english.size(), 8);
    ASSERT_EQ(french.size(), 8);
    for (int i = 0; i < 8; ++i) {
        // Every toast's text must differ between the languages, so no toast is left untranslated.
        EXPECT_NE(english[i].title + english[i].caption, french[i].title + french[i].caption) << i;
        EXPECT_TRUE(Toast::render(english[i], NativeToastSheet::kScale)) << i;
    }
    EXPECT_TRUE(english[6].caption.contains("api now works on Travail"));
    EXPECT_TRUE(english[7].caption.contains("This session changed. Open the menu again."));
    EXPECT_TRUE(french[7].caption.contains(QStringLiteral("Cette session a changé. Ouvrez à nouveau le menu.")));
    // The overdue reminder carries its action.
    EXPECT_TRUE(english[5].action);
}

TEST(NativeToastSheet, ToastsSitInSlotsCentredOnTheGrey) {
    QList<QImage> toasts;
    for (int j = 0; j < 8; ++j)
        toasts << block(600 - 40 * j, 100, QColor(200, 10 * j, 0));
    for (const bool dark : {false, true}) {
        const QImage sheet = NativeToastSheet::sheet(toasts, dark);
        EXPECT_EQ(sheet.size(), QSize(840, 1200));
        // The background is grey: 0.9 × 255 = 230 when light, 0.16 × 255 ≈ 41 when dark. Its red
        // channel is checked with a tolerance of 1.
        const int grey = qRound((dark ? 0.16 : 0.9) * 255);
        EXPECT_NEAR(sheet.pixelColor(0, 0).red(), grey, 1);
        EXPECT_EQ(sheet.pixelColor(0, 0).alpha(), 255);
        for (int j = 0; j < 8; ++j) {
            // Slots start at 40 and are 140 apart, so the 100-high toast in slot j spans top to
            // top + 99. For j = 7 that is 1020.
            const int top = 40 + 140 * j;
            const int width = 600 - 40 * j;
            // Each toast is centred horizontally. The first, 600 wide, starts at (840 − 600) / 2 =
            // 120.
            const int left = (840 - width) / 2;
            EXPECT_EQ(sheet.pixelColor(left, top), QColor(200, 10 * j, 0)) << j;
            EXPECT_EQ(sheet.pixelColor(left + width - 1, top + 99), QColor(200, 10 * j, 0)) << j;
            EXPECT_NEAR(sheet.pixelColor(left - 1, top).red(), grey, 1) << j;
            EXPECT_NEAR(sheet.pixelColor(left + width, top).red(), grey, 1) << j;
            EXPECT_NEAR(sheet.pixelColor(left, top - 1).red(), grey, 1) << j;
        }
        EXPECT_EQ(NativeToastSheet::top(7), 1020);
    }
    // With no toasts only the two 40 margins remain, giving 840 × 80.
    EXPECT_EQ(NativeToastSheet::sheet({}, false).size(), QSize(840, 80));
}

TEST(NativeToastSheet, AToastWiderThanTheSheetWidensItToTheWholeToast) {
    const QList<QImage> toasts{block(600, 100, Qt::red), block(1000, 100, Qt::blue)};
    const QImage sheet = NativeToastSheet::sheet(toasts, false);
    // The sheet widens to the widest toast, 1000, while the height still follows the slots: 2 × 40
    // + 2 × 140 = 360.
    ASSERT_EQ(sheet.size(), QSize(1000, 2 * 40 + 2 * 140));
    const int top = NativeToastSheet::top(1);
    EXPECT_EQ(sheet.pixelColor(0, top), QColor(Qt::blue));
    EXPECT_EQ(sheet.pixelColor(999, top), QColor(Qt::blue));
    EXPECT_NEAR(sheet.pixelColor(0, top - 1).red(), qRound(0.9 * 255), 1);
    // The 600-wide toast is centred in the new width: (1000 − 600) / 2 = 200, with grey just left
    // of it at 199.
    EXPECT_EQ(sheet.pixelColor(200, NativeToastSheet::top(0)), QColor(Qt::red)) << "still centred";
    EXPECT_NEAR(sheet.pixelColor(199, NativeToastSheet::top(0)).red(), qRound(0.9 * 255), 1);
    EXPECT_EQ(NativeToastSheet::width({block(839, 10, Qt::red)}), 840) << "never narrower than 840";
}

// Every real toast, in both languages, lies whole on the sheet: its pill keeps the toast's own transparent margin
// of 26 points, 52 pixels, on both sides.
TEST(NativeToastSheet, EveryRealToastIsDrawnWholeInBothLanguages) {
    for (const bool french : {false, true}) {
        const QList<Toast::Style> styles =
            NativeToastSheet::styles(french, french ? QStringLiteral("fr_FR") : QStringLiteral("en_US"), kNow);
        QList<QImage> images;
        for (const Toast::Style& style : styles)
            if (auto image = Toast::render(style, NativeToastSheet::kScale))
                images << *image;
        ASSERT_EQ(images.size(), styles.size());
        const QImage sheet = NativeToastSheet::sheet(images, true);
        // The rendered sheet is saved to the test output folder so both languages can be looked
        // at.
        sheet.save(test::outputPath(QStringLiteral("tools/toasts-%1.png").arg(french ? "fr" : "en")));
        for (int j = 0; j < images.size(); ++j) {
            const QImage& image = images[j];
            // Scans the middle row for the first and last pixels that are not fully transparent,
            // which marks where the pill sits inside the toast image.
            int first = image.width();
            int last = -1;
            const int middle = image.height() / 2;
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, middle).alpha() > 0) {
                    first = std::min(first, x);
                    last = std::max(last, x);
                }
            ASSERT_LT(first, last) << j;
            const int left = (sheet.width() - image.width()) / 2;
            // The toast margin converted to sheet pixels at kScale. The pill must stay at least
            // this far from both sheet edges.
            const int margin = int(Toast::margin * NativeToastSheet::kScale);
            EXPECT_GE(left + first, margin) << (french ? "fr " : "en ") << j;
            EXPECT_LE(left + last, sheet.width() - 1 - margin) << (french ? "fr " : "en ") << j;
        }
    }
}

// Atomic, so the count stays readable while the watchdog may be calling fire.
std::atomic<int> fired{0};
void fire() { ++fired; }

TEST(NativeRenderWatchdog, FiresOnlyWhenNotCalledOffInTime) {
    fired = 0;
    {
        NativeRenderWatchdog watchdog(std::chrono::hours(1), &fire);
        watchdog.cancel();
        // The second cancel must not throw or fire.
        watchdog.cancel(); // a second call is harmless
    }
    { NativeRenderWatchdog goneWithItsOwner(std::chrono::hours(1), &fire); }
    EXPECT_EQ(fired, 0);
    // A spent budget fires at once, and only once.
    NativeRenderWatchdog spent(std::chrono::milliseconds(0), &fire);
    // Waits for the zero budget to fire instead of assuming it has already happened.
    EXPECT_TRUE(test::spinUntil([] { return fired.load() > 0; }));
    spent.cancel();
    // Cancelling after it fired leaves the count at one.
    EXPECT_EQ(fired, 1);
}

TEST(NativeRenderWatchdog, APassHasAMinuteUnlessTheEnvironmentNamesAnotherNumberOfSeconds) {
    // Restores the variable after the test, whatever the cases below set it to.
    const test::EnvironmentRestore restore("OMBRIX_SHOT_BUDGET");
    const struct {
        const char* value; // nullptr: unset
        std::chrono::seconds budget;
    } cases[] = {
        {nullptr, std::chrono::seconds(60)}, {"600", std::chrono::seconds(600)}, {"5", std::chrono::seconds(5)},
        {"0", std::chrono::seconds(60)},     {"-30", std::chrono::seconds(60)},  {"ten", std::chrono::seconds(60)},
        {"", std::chrono::seconds(60)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "unset");
        if (c.value)
            qputenv("OMBRIX_SHOT_BUDGET", c.value);
        else
            qunsetenv("OMBRIX_SHOT_BUDGET");
        EXPECT_EQ(NativeRenderWatchdog::budget(), c.budget);
    }
}

} // namespace
} // namespace ombrix
