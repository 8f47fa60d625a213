/*
 * Tests the kit's widgets by rendering them into white or transparent images and reading back
 * pixels: NativeText's cutting and line breaking, NativeDisclosure's open state across title
 * changes, NativeMenuButton's fill on open, and NativeMeter's handling of out-of-range values and
 * its tint. Colour checks set a scheme on the parent window through KitEnvironment and read the
 * widget's colour with nativeColor().
 */
#include "design/OmbTokens.h"
#include "design/ui/KitEnvironment.h"
#include "design/ui/NativeDisclosure.h"
#include "design/ui/NativeMeter.h"
#include "design/ui/NativeSymbol.h"
#include "design/ui/NativeText.h"
#include "design/ui/NativeTone.h"

#include <QAction>
#include <QCoreApplication>
#include <QImage>
#include <QMenu>

#include <gtest/gtest.h>

#include <limits>

namespace ombrix {
namespace {

// Counts the columns holding at least one pixel that is neither transparent nor white. On a
// white-filled image, this is the width of what was drawn. The inner loop stops at the first inked
// pixel of a column.
int inkedColumns(const QImage& image) {
    int columns = 0;
    for (int x = 0; x < image.width(); ++x) {
        bool inked = false;
        for (int y = 0; y < image.height() && !inked; ++y)
            inked = qAlpha(image.pixel(x, y)) > 0 && image.pixelColor(x, y) != QColor(Qt::white);
        columns += inked;
    }
    return columns;
}

// The 80-pixel width must be narrower than the full text's sizeHint, yet wider than its
// minimumSizeHint. Rendered, it must ink at most 80 columns, and more than 20 so that something
// was drawn.
TEST(NativeText, OneLineIsCutToItsWidthAndTheToneFollowsTheAppearance) {
    QWidget window;
    NativeText text(QFont(), NativeTone::warning, &window);
    text.setShown(QStringLiteral("A rather long account name that cannot fit in the room it is given"));
    text.resize(80, text.sizeHint().height());
    EXPECT_GT(text.sizeHint().width(), 80);
    EXPECT_LT(text.minimumSizeHint().width(), 80) << "a one-line text gives way to its ellipsis";
    QImage image(text.size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    text.render(&image);
    EXPECT_LE(inkedColumns(image), 80);
    EXPECT_GT(inkedColumns(image), 20);

    // The scheme is set on the parent window, and the text's colours follow it: dark gives the
    // dark orange for warning.
    KitEnvironment::setScheme(&window, ColorScheme::dark);
    EXPECT_EQ(nativeColor(NativeTone::warning, &text), OmbTokens::Native::orangeDark.color());
    KitEnvironment::setScheme(&window, ColorScheme::light);
    EXPECT_EQ(nativeColor(NativeTone::window, &text), OmbTokens::Native::windowLight.color());
    EXPECT_EQ(nativeColor(NativeTone::secondary, &text), OmbTokens::light.text2.color());
}

// A title of up to two lines breaks inside a long word rather than ask for that word's width: the column it stands
// in may be narrowed by a scroll bar.
TEST(NativeText, TwoLinesGiveWayInsideALongWord) {
    QWidget window;
    QFont font;
    font.setPixelSize(30);
    NativeText text(font, NativeTone::primary, &window);
    text.setMaxLines(2);
    text.setShown(QStringLiteral("Work (someone.with.a.long.name@studio.example)"));
    // The long word alone is wider than the narrow width, which is three quarters of it. Two lines
    // can fit only if the word is broken inside.
    const int word = QFontMetrics(font).horizontalAdvance(QStringLiteral("(someone.with.a.long.name@studio.example)"));
    const int narrow = word * 3 / 4;
    EXPECT_LT(text.minimumSizeHint().width(), narrow);
    text.resize(narrow, text.heightForWidth(narrow));
    // Two lines fill the widget's maximum height, so heightForWidth must not grow past it.
    EXPECT_EQ(text.heightForWidth(narrow), text.maximumHeight()) << "two lines, no more";
    QImage image(text.size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    text.render(&image);
    EXPECT_LE(inkedColumns(image), narrow);
}

// Each header click toggles the group. setTitle() must leave it as it was, whether open or closed.
TEST(NativeDisclosure, ATitleToldAgainKeepsTheGroupAsTheUserLeftIt) {
    NativeDisclosure disclosure(QStringLiteral("Details"), new QWidget);
    disclosure.setAttribute(Qt::WA_DontShowOnScreen);
    disclosure.show();
    disclosure.header()->click();
    ASSERT_TRUE(disclosure.expanded());
    disclosure.setTitle(QStringLiteral("Détails"));
    EXPECT_TRUE(disclosure.expanded()) << "retelling the title keeps it open";
    EXPECT_TRUE(disclosure.content()->isVisible());
    disclosure.header()->click();
    disclosure.setTitle(QStringLiteral("Details"));
    EXPECT_FALSE(disclosure.expanded()) << "and closed";

    // A quieter title: smaller, in the secondary colour, the state kept.
    const auto inkOf = [&] {
        // Renders the header onto transparency and returns the darkest fully opaque pixel in its
        // right half, taken as the title's ink.
        QImage image(disclosure.header()->size(), QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        disclosure.header()->render(&image);
        QColor darkest(Qt::white);
        for (int y = 0; y < image.height(); ++y)
            for (int x = image.width() / 2; x < image.width(); ++x)
                if (qAlpha(image.pixel(x, y)) == 255 && image.pixelColor(x, y).lightness() < darkest.lightness())
                    darkest = image.pixelColor(x, y);
        return darkest;
    };
    const int tall = disclosure.header()->sizeHint().height();
    const QColor primary = inkOf();
    QFont small = disclosure.header()->font();
    small.setPixelSize(9);
    // The smaller font must lower the header's height. The true argument must give lighter ink
    // than before, and the group stays closed.
    disclosure.setTitleLook(small, true);
    EXPECT_LT(disclosure.header()->sizeHint().height(), tall);
    EXPECT_GT(inkOf().lightness(), primary.lightness()) << "secondary ink is lighter on a light scheme";
    EXPECT_FALSE(disclosure.expanded());
}

// The fill callback runs each time the menu opens and never before, so the second open shows
// "Entry 2" from a fresh fill.
TEST(NativeKit, AMenuButtonFillsItsMenuWhenItOpens) {
    QWidget window;
    auto* button = new NativeMenuButton({QStringLiteral("ellipsis"), 13}, &window);
    int fills = 0;
    int chosen = 0;
    button->setFill([&](QMenu& menu) {
        ++fills;
        QObject::connect(menu.addAction(QStringLiteral("Entry %1").arg(fills)), &QAction::triggered, [&] { ++chosen; });
    });
    window.show();
    EXPECT_EQ(fills, 0);
    button->click();
    ASSERT_TRUE(button->menuOpen());
    EXPECT_EQ(button->menu()->actions().first()->text(), QStringLiteral("Entry 1"));
    bool closed = false;
    QObject::connect(button, &NativeMenuButton::menuClosed, [&] { closed = true; });
    button->menu()->actions().first()->trigger();
    button->menu()->close();
    // Lets the menu's closing be delivered before menuClosed and menuOpen() are checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(chosen, 1);
    EXPECT_TRUE(closed);
    EXPECT_FALSE(button->menuOpen());
    button->openMenu();
    EXPECT_EQ(button->menu()->actions().first()->text(), QStringLiteral("Entry 2")) << "filled afresh";
}

// NaN, infinity, a negative value and one above 1 must each render, with a fill no wider than the
// meter's 100 pixels. Passing nullopt to setTint() gives back the light scheme's accent.
TEST(NativeMeter, AnyValueDrawsAndATintCanBeGivenBack) {
    NativeMeter meter(0.5);
    meter.resize(100, 6);
    for (const double value :
         {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), -1.0, 1.4}) {
        meter.setValue(value);
        QImage image(meter.size(), QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        meter.render(&image);
        EXPECT_LE(meter.fillWidth(), 100) << value;
    }
    meter.setTint(QColor(Qt::red));
    EXPECT_EQ(meter.tint(), QColor(Qt::red));
    meter.setTint(std::nullopt);
    EXPECT_EQ(meter.tint(), OmbTokens::light.accent.color());
}

} // namespace
} // namespace ombrix
