/*
 * Tests for the toast filming tools. readToast reads one frame against a pill width and reports
 * ink, opacity and a scale. filmToast films the composed toast at exact 60 Hz times, and
 * toastFilms turns that filming into a scale film and an opacity film that must both pass.
 * saveStrip stacks cells into one column on the light paper colour and throws NativeFlowError when
 * the cell size is empty or the path cannot be written.
 */
#include "tools/KitFilmToast.h"
#include "design/OmbTokens.h"
#include "foundation/NativeFlowError.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>

namespace ombrix {
namespace {

using namespace KitFilm;

// Each case paints one black bar into a transparent 40 × 10 frame and reads it against a 20-pixel
// pill. The scale is the bar's filled width over that pill width, so the 10-pixel bar reads 10 /
// 20 = 0.5. The last case puts ink only on columns 1 to 3, and the reading does not see it.
TEST(KitFilmToast, ReadsInkOpacityAndFilledWidthFromTheMiddleRow) {
    struct Case {
        const char* why;
        QRect bar; // drawn in the frame
        int alpha; // of the bar
        bool ink;
        double opacity; // read at the middle column
        double scale;   // -1: none
    };
    // A 40 × 10 frame with a pill 20 pixels wide.
    const Case cases[] = {
        {"nothing drawn", {}, 0, false, 0, -1},
        {"a faint bar is ink but too faint to measure", {10, 2, 20, 6}, 10, true, 10 / 255.0, -1},
        {"a half-opaque bar counts whole", {10, 2, 20, 6}, 128, true, 128 / 255.0, 1},
        {"a narrower bar reads narrower", {15, 4, 10, 2}, 255, true, 1, 0.5},
        {"ink missed on the columns between every fourth", {1, 2, 3, 6}, 255, false, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        QImage frame(40, 10, QImage::Format_ARGB32_Premultiplied);
        frame.fill(Qt::transparent);
        // The empty rectangle of "nothing drawn" skips painting, so that frame stays fully
        // transparent.
        if (!c.bar.isEmpty())
            QPainter(&frame).fillRect(c.bar, QColor(0, 0, 0, c.alpha));
        // 20 is the pill width in pixels that the filled width is divided by.
        const ToastReading reading = readToast(frame, 20);
        EXPECT_EQ(reading.ink, c.ink);
        EXPECT_DOUBLE_EQ(reading.opacity, c.opacity);
        if (c.scale < 0)
            EXPECT_FALSE(reading.scale.has_value());
        else
            EXPECT_DOUBLE_EQ(reading.scale.value_or(-1), c.scale);
    }
}

TEST(KitFilmToast, FilmsTheRealArrivalAtExactTimes) {
    const ToastFilming filming = filmToast(filmedToast());
    // The composition at scale 2 is the reference. The cell is twice its point size, truncated to
    // whole pixels, and the pill width drops one margin from each side before doubling.
    const Toast::Composition composition = Toast::compose(filmedToast(), 2);
    EXPECT_EQ(filming.cell, QSize(int(composition.size.width() * 2), int(composition.size.height() * 2)));
    EXPECT_DOUBLE_EQ(filming.pillWidth, (composition.size.width() - 2 * Toast::margin) * 2);

    // There is exactly one opacity frame per filmed moment, and frame i falls at i / 60 s.
    ASSERT_EQ(filming.opacity.size(), kToastFrames);
    // The arrival begins transparent: an opacity frame of nothing, no scale frame.
    EXPECT_EQ(filming.opacity.first(), (Frame{0, 0}));
    for (int i = 0; i < kToastFrames; ++i)
        EXPECT_EQ(filming.opacity.at(i).time, i / 60.0);
    ASSERT_FALSE(filming.scale.isEmpty());
    EXPECT_GT(filming.scale.first().time, 0);
    // The strip keeps at least ten cells and never more than kStripCells.
    EXPECT_LE(filming.cells.size(), kStripCells);
    EXPECT_GE(filming.cells.size(), 10);

    const QList<Film> films = toastFilms(filming);
    ASSERT_EQ(films.size(), 2);
    EXPECT_EQ(films.at(0).name(), QStringLiteral("toast-scale"));
    // The scale film carries one model value for each scale frame it measured.
    EXPECT_EQ(films.at(0).model.size(), filming.scale.size());
    EXPECT_TRUE(films.at(0).report().line.contains(QStringLiteral("off the model")));
    // The opacity line names the fade's length and its frame count at 60 Hz before listing the
    // values.
    EXPECT_TRUE(films.at(1).report().line.contains(QStringLiteral(", 120 ms of fade, 7 frames at 60 Hz: 0.000 ")))
        << films.at(1).report().line.toStdString();
    for (const Film& film : films)
        EXPECT_TRUE(film.report().ok) << film.report().line.toStdString();
}

// Pixel (3, 4i + 2) lies inside cell i. With no cells, the strip is a single paper-coloured 8 × 4
// cell. A transparent cell shows the paper behind it, and a red cell shows red.
TEST(KitFilmToast, AStripIsOneColumnOfCellsOnPaper) {
    const QString folder = test::outputPath(QStringLiteral("kit-film-strip"));
    QDir(folder).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(folder));
    const QSize cell(8, 4);
    QImage red(cell, QImage::Format_ARGB32_Premultiplied);
    red.fill(Qt::red);
    QImage clear(cell, QImage::Format_ARGB32_Premultiplied);
    clear.fill(Qt::transparent);
    const QColor paper = OmbTokens::light.paper.color();

    struct Case {
        QList<QImage> cells;
        QList<QColor> rows; // the colour of each cell, top to bottom
    };
    const Case cases[] = {{{}, {paper}}, {{red, clear, red}, {Qt::red, paper, Qt::red}}};
    const QString path = folder + QStringLiteral("/strip.png");
    for (const Case& c : cases) {
        saveStrip(c.cells, path, cell); // replaces what the case before wrote
        const QImage strip(path);
        ASSERT_EQ(strip.size(), QSize(8, 4 * int(c.rows.size())));
        for (qsizetype i = 0; i < c.rows.size(); ++i)
            EXPECT_EQ(strip.pixelColor(3, int(i) * 4 + 2).rgb(), c.rows.at(i).rgb()) << i;
    }
    // An empty cell size throws even when there are no cells to draw.
    EXPECT_THROW(saveStrip({}, path, QSize()), NativeFlowError);
    try {
        // The folder "missing" does not exist, so the write must fail. The error message must
        // begin with the path followed by ": ".
        saveStrip({red}, folder + QStringLiteral("/missing/strip.png"), cell);
        ADD_FAILURE() << "no error";
    } catch (const NativeFlowError& error) {
        EXPECT_TRUE(error.message.startsWith(folder + QStringLiteral("/missing/strip.png: ")))
            << error.message.toStdString();
    }
}

} // namespace
} // namespace ombrix
