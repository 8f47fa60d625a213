/*
 * Tests the small widgets of the activity page: the share gauge's fill width and drawing, the port
 * tag's size and one-width font, and the session row's click area, hover and height. It also tests
 * that the leftover row is inert and updates when set. Widgets are rendered by shot into
 * transparent images under a chosen scheme, and their pixels are compared with palette colours.
 * Mouse and hover events are sent straight to the widgets, without showing them.
 */
#include "ActivityRender.h"

#include "design/OmbTokens.h"
#include "watch/ui/ActivityPaint.h"
#include "watch/ui/LeftoverRow.h"
#include "watch/ui/SessionRow.h"
#include "watch/ui/ShareGauge.h"
#include "watch/ui/Tag.h"

#include <QAccessible>
#include <QEnterEvent>
#include <QFontMetricsF>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <limits>

namespace ombrix {
namespace {

using Tone = MenuRowContent::Gauge::Tone;

// A full left click, as a press followed by a release at the same point, sent directly to the
// widget without going through the event loop.
void click(QWidget* widget, QPoint at) {
    QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
    QCoreApplication::sendEvent(widget, &release);
}

// A hover enter at a point inside the widget. The row tests expect this event alone to set their
// hovered state.
void enter(QWidget* widget) {
    QEnterEvent event(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(widget, &event);
}

void leave(QWidget* widget) {
    QEvent event(QEvent::Leave);
    QCoreApplication::sendEvent(widget, &event);
}

// Renders the widget and its children without the window background onto a transparent image at
// its own size. Pixels the widget does not paint keep alpha 0.
QImage shot(QWidget& widget, ColorScheme scheme) {
    KitEnvironment::setScheme(&widget, scheme);
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// The same colour but for rounding (a translucent colour comes back from a premultiplied image a little off).
bool near(const QColor& a, const QColor& b) {
    // Allows up to 3 per channel and ignores alpha. Callers check alpha separately where it
    // matters.
    return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3 &&
           std::abs(a.blue() - b.blue()) <= 3;
}

// Pid 4101 with one entry in means that lists two ports. The line defaults to a non-empty text;
// passing an empty one drops the row's second line.
ActivityPage::Session session(bool nested, QString line = QStringLiteral("Working · work")) {
    return {4101,
            QStringLiteral("claude · fix-tests"),
            std::move(line),
            QStringLiteral("300 MB"),
            QStringLiteral("12%"),
            nested,
            {{QStringLiteral("vite ×3"),
              QStringLiteral("180 MB"),
              true,
              {QStringLiteral(":5173"), QStringLiteral(":24678")}}}};
}

TEST(ShareGauge, FillWidth) {
    const struct {
        double share;
        std::optional<double> fill;
    } rows[] = {
        {0.005, 6},
        {0.5, 80},
        {0.999, 159.84},
        {1, 160},
        {1.3, 160},
        {std::numeric_limits<double>::infinity(), 160},
        {0, std::nullopt},
        {-0.2, std::nullopt},
        {std::numeric_limits<double>::quiet_NaN(), std::nullopt},
    };
    for (const auto& row : rows) {
        const std::optional<double> fill = ShareGauge::fill(row.share, 160);
        ASSERT_EQ(fill.has_value(), row.fill.has_value()) << row.share;
        if (fill) {
            EXPECT_NEAR(*fill, *row.fill, 1e-9) << row.share;
        }
    }
}

// Pixel x=10 lies inside the fill for every share above zero here (0.2 of 160 is 32), so it shows
// the tone's colour. With share 0 it shows the track's line colour instead.
TEST(ShareGauge, DrawsTheTrackAlwaysAndTheFillInTheTone) {
    const struct {
        double share;
        Tone tone;
        ColorScheme scheme;
        OmbColor OmbPalette::*fill; // null: no fill
    } rows[] = {
        {0.5, Tone::soon, ColorScheme::light, &OmbPalette::soon},
        {0.95, Tone::out, ColorScheme::dark, &OmbPalette::out},
        {0.2, Tone::calm, ColorScheme::dark, &OmbPalette::calm},
        {0, Tone::out, ColorScheme::light, nullptr},
    };
    for (const auto& row : rows) {
        ShareGauge gauge({row.share, row.tone});
        gauge.resize(160, int(ShareGauge::height));
        const QImage image = shot(gauge, row.scheme);
        const OmbPalette palette = OmbPalette::of(row.scheme);
        const QColor expectedFill = row.fill ? (palette.*row.fill).color() : palette.line.color();
        EXPECT_TRUE(near(image.pixelColor(10, 3), expectedFill)) << row.share;
        // The far end of the track is the line colour, drawn over nothing.
        const QColor end = image.pixelColor(156, 3);
        EXPECT_TRUE(near(end, palette.line.color())) << row.share;
        EXPECT_NEAR(end.alphaF(), palette.line.alpha, 0.01) << row.share;
    }
    // The gauge is decoration. It is hidden from assistive technology, reported as invisible, and
    // has an empty name.
    ShareGauge gauge({0.5, Tone::calm});
    EXPECT_EQ(gauge.height, 6);
    EXPECT_TRUE(ActivityPaint::hiddenFromAssistiveTechnology(&gauge));
    QAccessibleInterface* access = QAccessible::queryAccessibleInterface(&gauge);
    ASSERT_NE(access, nullptr);
    EXPECT_TRUE(access->state().invisible);
    EXPECT_TRUE(access->text(QAccessible::Name).isEmpty());
}

TEST(Tag, CapsuleAroundItsText) {
    Tag tag(QStringLiteral(":3000"));
    const QSizeF size = Tag::size(":3000");
    // The capsule is its text width plus 10 wide and its font height plus 2 high, with the tag
    // font fixed at 10 pixels.
    EXPECT_NEAR(size.width(), ActivityPaint::width(":3000", Tag::font()) + 10, 1e-9);
    EXPECT_NEAR(size.height(), ActivityPaint::height(Tag::font()) + 2, 1e-9);
    EXPECT_EQ(Tag::font().pixelSize(), 10);
    // The monospaced design: every letter, figure and sign of a tag takes the same advance. Qt's fixed-pitch flag is
    // not asked: fontconfig does not count Noto Sans Mono, the monospace face of Debian's desktops, as of one width,
    // though every letter a tag shows is.
    const QFontMetricsF tagMetrics(Tag::font());
    // The advance of '0' is the reference cell. Every listed letter, figure, sign and accented
    // capital must match it exactly.
    const double cell = tagMetrics.horizontalAdvance(QLatin1Char('0'));
    for (const QChar c : QStringLiteral("0123456789:.-_/ abcxyzABCXYZ\u00e9\u00c9"))
        EXPECT_DOUBLE_EQ(tagMetrics.horizontalAdvance(c), cell) << QString(c).toStdString();
    tag.resize(tag.sizeHint());
    const QImage image = shot(tag, ColorScheme::light);
    // The middle of the left end is the raised fill; the corner outside the capsule stays clear.
    EXPECT_EQ(image.pixelColor(3, tag.height() / 2).rgb(), OmbPalette::of(ColorScheme::light).raised.color().rgb());
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
}

// Clicks at the four corners, the right end of the top edge, the bottom left and the centre each
// open pid 4101 exactly once, so the whole padded rectangle is clickable. The hint text becomes
// both the tooltip and the accessible description.
TEST(SessionRow, TheWholePaddedRowOpensItsSessionOnce) {
    QList<qint32> opened;
    SessionRow row(session(false), "Open its terminal", "detached", [&](qint32 pid) { opened << pid; });
    row.resize(492, row.sizeHint().height());
    const QRect box = row.rect();
    for (const QPoint at :
         {box.topLeft(), box.bottomRight(), QPoint(box.right(), 0), QPoint(2, box.bottom()), box.center()}) {
        opened.clear();
        click(&row, at);
        EXPECT_EQ(opened, QList<qint32>({4101})) << at.x() << "," << at.y();
    }
    EXPECT_EQ(row.toolTip(), "Open its terminal");
    EXPECT_EQ(row.accessibleDescription(), "Open its terminal");
}

// A nested row moves its text from 16 to 32 pixels, but the hover fill still reaches x=1 and the
// right edge. The fill appears only while the row is hovered.
TEST(SessionRow, HoverFillsTheFullWidthAlsoWhenNested) {
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        for (const bool nested : {false, true}) {
            SessionRow row(session(nested), "Open its terminal", "detached", {});
            row.resize(492, row.sizeHint().height());
            EXPECT_EQ(row.textLeft(), nested ? 32 : 16);
            const QColor raised = OmbPalette::of(scheme).raised.color();
            QImage image = shot(row, scheme);
            EXPECT_EQ(image.pixelColor(1, row.height() / 2).alpha(), 0) << "clear until hovered";
            enter(&row);
            ASSERT_TRUE(row.hovered());
            image = shot(row, scheme);
            EXPECT_EQ(image.pixelColor(1, row.height() / 2).rgb(), raised.rgb()) << nested;
            EXPECT_EQ(image.pixelColor(row.width() - 2, row.height() / 2).rgb(), raised.rgb()) << nested;
            // Updated in place, the row keeps its hover.
            ActivityPage::Session changed = session(nested);
            changed.bytes = "301 MB";
            // Set with changed bytes updates the row without clearing its hover. Only the leave
            // event below clears it.
            row.set(changed, "Open its terminal", "detached");
            EXPECT_TRUE(row.hovered());
            leave(&row);
            EXPECT_FALSE(row.hovered());
            image = shot(row, scheme);
            EXPECT_EQ(image.pixelColor(1, row.height() / 2).alpha(), 0);
        }
    }
}

// A row with neither line nor means is the base height. Adding the line adds one pixel plus one
// note-size line height, within a pixel. Adding means makes the row taller still.
TEST(SessionRow, AnEmptyLineLeavesNoGap) {
    SessionRow lined(session(false), "", "", {});
    ActivityPage::Session bare = session(false, QString());
    bare.means.clear();
    SessionRow plain(bare, "", "", {});
    ActivityPage::Session withLine = session(false);
    withLine.means.clear();
    SessionRow plainLined(withLine, "", "", {});
    const QFont note = ActivityPaint::body(OmbTokens::TextSize::note);
    // The tolerance of 1 absorbs rounding between the font's fractional height and the integer
    // size hints.
    EXPECT_NEAR(plainLined.sizeHint().height() - plain.sizeHint().height(), 1 + ActivityPaint::height(note), 1);
    EXPECT_GT(lined.sizeHint().height(), plainLined.sizeHint().height()) << "each process line adds its height";
}

// A leftover row is not a button and takes no focus. Setting it without the session text must
// change what is drawn.
TEST(LeftoverRow, NotClickableAndRedrawnOnlyOnAChange) {
    LeftoverRow row({"node ×2", "150 MB", {":3000"}, QStringLiteral("session abc")});
    // A null qobject_cast shows the row is no QAbstractButton, so it has no click or press
    // behaviour of a button.
    EXPECT_EQ(qobject_cast<QAbstractButton*>(&row), nullptr);
    EXPECT_EQ(row.focusPolicy(), Qt::NoFocus);
    row.resize(492, row.sizeHint().height());
    const QImage before = shot(row, ColorScheme::light);
    row.set({"node ×2", "150 MB", {":3000"}, std::nullopt});
    EXPECT_NE(shot(row, ColorScheme::light), before) << "the session text went";
}

} // namespace
} // namespace ombrix
