/*
 * Tests SymbolIcons. Every file its table names must exist among the test resources, and a list of
 * symbols must render to non-empty images. Filled variants must be solid with their inside cut
 * out, bold must draw more than regular, and an unknown symbol must draw nothing yet be logged one
 * time. opaquePixels, which counts pixels that are more than half opaque, is the measure of
 * "drawn" throughout.
 */
#include "design/SymbolIcons.h"
#include "platform/SystemLog.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace ombrix {
namespace {

// Anti-aliased edge pixels at half opacity or less are not counted, so thin strokes count only
// their cores.
int opaquePixels(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, y)) > 128;
    return count;
}

TEST(SymbolIcons, TheBundleCarriesEveryIconTheTableNames) {
    // Existence is checked in the resources folder the tests use, under icons/, with ".svg" added
    // to each table name.
    const QDir icons(QDir(test::resourcesDirectory()).filePath(QStringLiteral("icons")));
    ASSERT_FALSE(SymbolIcons::files().isEmpty());
    for (const QString& file : SymbolIcons::files())
        EXPECT_TRUE(QFile::exists(icons.filePath(file + QStringLiteral(".svg")))) << file.toStdString();
    for (const char* symbol : {"checkmark",     "checkmark.circle.fill",
                               "chevron.right", "arrow.clockwise",
                               "terminal",      "exclamationmark.circle",
                               "ellipsis",      "clock",
                               "shield.fill",   "wifi",
                               "xmark",         "plus",
                               "network",       "gearshape",
                               "asterisk",      "sparkle",
                               "chevron.down",  "command",
                               "sparkles",      "hammer"}) {
        // A size of 20 at scale 2 gives 40 × 40 pixels. More than 20 opaque pixels is only a floor
        // that proves something was drawn.
        const QImage image =
            SymbolIcons::image(QString::fromLatin1(symbol), 20, Qt::black, SymbolIcons::Weight::regular, 2);
        ASSERT_FALSE(image.isNull()) << symbol;
        EXPECT_EQ(image.size(), QSize(40, 40)) << symbol;
        EXPECT_GT(opaquePixels(image), 20) << symbol;
    }
}

TEST(SymbolIcons, FilledSymbolsAreSolidWithTheirInsideCutOut) {
    const QImage outline = SymbolIcons::image(QStringLiteral("checkmark.circle"), 48, Qt::red);
    const QImage filled = SymbolIcons::image(QStringLiteral("checkmark.circle.fill"), 48, Qt::red);
    EXPECT_GT(opaquePixels(filled), 2 * opaquePixels(outline));
    EXPECT_EQ(filled.pixelColor(24, 10), QColor(Qt::red)) << "the disc is solid and in the colour";
    // The check's stroke passes through the middle: cut out of the disc.
    int cut = 0;
    // Scans the middle row, y 24, for x from 16 to 31. A single pixel below alpha 64 there counts
    // as the cut.
    for (int x = 16; x < 32; ++x)
        cut += qAlpha(filled.pixel(x, 24)) < 64;
    EXPECT_GT(cut, 0);
    const QImage bold = SymbolIcons::image(QStringLiteral("checkmark"), 48, Qt::red, SymbolIcons::Weight::bold);
    const QImage regular = SymbolIcons::image(QStringLiteral("checkmark"), 48, Qt::red);
    EXPECT_GT(opaquePixels(bold), opaquePixels(regular));
}

TEST(SymbolIcons, AnUnknownSymbolDrawsNothingAndIsLoggedOnce) {
    QStringList logged;
    // Log lines are captured in a local list, so the test can count how many messages the unknown
    // symbol produced.
    SystemLog::setSink([&](const QString& line) { logged << line; });
    // icon, image and paint all ask for the same unknown symbol, yet the test expects only one log
    // line in total.
    EXPECT_FALSE(SymbolIcons::icon(QStringLiteral("no.such.symbol")));
    EXPECT_TRUE(SymbolIcons::image(QStringLiteral("no.such.symbol"), 16, Qt::black).isNull());
    QImage canvas(16, 16, QImage::Format_ARGB32);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    SymbolIcons::paint(painter, QRectF(0, 0, 16, 16), QStringLiteral("no.such.symbol"), Qt::black);
    painter.end();
    EXPECT_EQ(opaquePixels(canvas), 0);
    // The sink is reset before the assertions. ASSERT_EQ returns early and would otherwise leave
    // the sink writing into a list that no longer exists.
    SystemLog::setSink({});
    ASSERT_EQ(logged.size(), 1);
    EXPECT_TRUE(logged.first().startsWith(QStringLiteral("ombrix: no icon for the symbol no.such.symbol")));
}

} // namespace
} // namespace ombrix
