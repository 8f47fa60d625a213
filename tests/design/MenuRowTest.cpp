/*
 * Exercises MenuRowLayout's pure arithmetic (gauge fill, menu widths, per-row frames) and the
 * MenuRow widget built on it. Expected widths are rebuilt from fieldWidth and guessedTitleX, so
 * they follow the same font measurements the code uses and stay valid across fonts. Frame checks
 * feed fixed sizes to layOut and compare exact rectangles. The widget checks count restyles,
 * clicks and accessibility answers, and the mirroring of content into a QAction.
 */
#include "design/ui/MenuRow.h"
#include "design/MenuRowLayout.h"

#include <QAction>
#include <QCoreApplication>
#include <QFontMetricsF>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace ombrix {
namespace {

using Content = MenuRowContent;
using Accessory = MenuRowContent::Accessory;
using Gauge = MenuRowContent::Gauge;

// Content with only a title and optional detail; every other field keeps MenuRowContent's
// defaults.
Content plain(const QString& title, std::optional<QString> detail = std::nullopt) {
    Content content;
    content.title = title;
    content.detail = std::move(detail);
    return content;
}

// A full click: press with the button held, then release with none held, both delivered
// synchronously.
void click(QWidget* widget, Qt::MouseButton button, QPoint at) {
    QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), button, button, {});
    QCoreApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), button, {}, {});
    QCoreApplication::sendEvent(widget, &release);
}

// The track is 40 points wide and fill is share × 40: 0.5 gives 20. A share of 0.05 would give 2
// but is raised to a 4-point sliver; above 1 clamps to 40; negative, NaN and infinite shares give
// 0.
TEST(MenuRowLayout, GaugeFillKeepsASliverAndNeverOverflows) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double share;
        qreal fill;
    } cases[] = {{0, 0}, {0.05, 4}, {0.5, 20}, {1, 40}, {1.5, 40}, {-0.2, 0}, {nan, 0}, {inf, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(MenuRowLayout::gaugeFill(c.share), c.fill) << c.share;
}

// A row's width is 16 points of trailing margin, the title position x, 2, and the title, rounded
// up. A gauge with no detail adds 160. An accessory widens the margin to 36. A detail with a gauge
// adds max(detail + 12, 100) + 40 + 20. Each indent level adds 12.
TEST(MenuRowLayout, WidthsOfRowsAddTheirParts) {
    const QString title = QStringLiteral("Claude accounts");
    const qreal t = MenuRowLayout::fieldWidth(title);
    const qreal d = MenuRowLayout::fieldWidth(QStringLiteral("12%"));
    const qreal x = MenuRowLayout::guessedTitleX;
    Content withGauge = plain(title);
    withGauge.gauge = Gauge{0.4, Gauge::Tone::soon};
    Content withAccessory = plain(title);
    withAccessory.accessory = Accessory::spinner;
    Content detailAndGauge = plain(title, QStringLiteral("12%"));
    detailAndGauge.gauge = Gauge{0.4, Gauge::Tone::calm};
    Content indented = plain(title, QStringLiteral("12%"));
    indented.indent = 2;
    const struct {
        const char* name;
        Content content;
        qreal width;
    } cases[] = {
        {"plain", plain(title), std::ceil(16 + x + 2 + t)},
        {"gauge without detail adds 160", withGauge, std::ceil(16 + 160 + x + 2 + t)},
        {"accessory adds nothing beyond 36", withAccessory, std::ceil(36 + x + 2 + t)},
        {"detail and gauge keep the gauge column", detailAndGauge,
         std::ceil(16 + std::max(d + 12, qreal(100)) + 40 + 20 + x + 2 + t)},
        {"indent and detail", indented, std::ceil(16 + d + 20 + 24 + x + 2 + t)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MenuRowLayout::width({c.content}), c.width) << c.name;
    // An empty list measures 0.
    EXPECT_EQ(MenuRowLayout::width(QList<Content>{}), 0);
    // Several rows give the widest row's width, not a sum.
    EXPECT_EQ(MenuRowLayout::width(QList<Content>{plain(title), withGauge}), std::ceil(16 + 160 + x + 2 + t));

    // A header measures its pixel-font title, plus 4.
    Content header = plain(QStringLiteral("Sessions"));
    header.header = true;
    const Brand::Title pixel = MenuRowLayout::pixelTitle(QStringLiteral("Sessions"));
    EXPECT_EQ(pixel.text, QStringLiteral("SESSIONS"));
    EXPECT_EQ(pixel.font.letterSpacing(), -1);
    // A header is measured in its upper-cased pixel font with −1 spacing, rounded up, plus 4.
    EXPECT_EQ(MenuRowLayout::width({header}),
              std::ceil(16 + x + 2 + std::ceil(QFontMetricsF(pixel.font).horizontalAdvance(pixel.text)) + 4));

    // Against a measured title further right, that position counts.
    EXPECT_EQ(MenuRowLayout::width({plain(title)}, MenuRowLayout::Measured{30, 3, 16}), std::ceil(16 + 30 + 2 + t));
}

// For plain titles, the widest title counts. Shortcuts add their widest width plus 20 when the
// flag is false. With the flag set, the trailing allowance is 36 and shortcuts add nothing.
TEST(MenuRowLayout, WidthsOfPlainRows) {
    const QStringList titles{QStringLiteral("Open"), QStringLiteral("Quit Ombrix")};
    const qreal m = MenuRowLayout::fieldWidth(QStringLiteral("Quit Ombrix"));
    const qreal d = MenuRowLayout::fieldWidth(QStringLiteral("⌘Q"));
    const qreal x = MenuRowLayout::guessedTitleX;
    EXPECT_EQ(MenuRowLayout::width(titles, {}, false), std::ceil(x + 2 + m + 16));
    EXPECT_EQ(MenuRowLayout::width(titles, {QStringLiteral("⌘Q")}, false), std::ceil(x + 2 + m + d + 20 + 16));
    EXPECT_EQ(MenuRowLayout::width(titles, {QStringLiteral("⌘Q")}, true), std::ceil(x + 2 + m + 36));
    // With no titles, the fixed parts still give a width.
    EXPECT_EQ(MenuRowLayout::width({}, {}, true), std::ceil(x + 2 + 36));
}

TEST(MenuRowLayout, GaugesLineUpInOneColumnUntilADetailPushesThem) {
    MenuRowLayout::Input input;
    input.size = QSizeF(320, 22);
    input.labelHeight = 16;
    input.checkSize = QSizeF(13, 13);
    input.content = plain(QStringLiteral("Work"), QStringLiteral("40%"));
    input.content.gauge = Gauge{0.5, Gauge::Tone::calm};
    input.detailSize = QSizeF(24.3, 16);

    // In a 320 × 22 row, the 40 × 4 track is centred vertically at y 9 and ends 116 points from
    // the right, at 204. Half the 40-point track fills 20. The 24.3-point detail rounds up to 25
    // and ends at 304, 16 from the edge. The title runs from 21 to 20 points before the track: 123
    // wide. The 13-point check sits at y 4, half of 9 rounded down. The selection is inset 5 each
    // side.
    MenuRowLayout::Frames frames = MenuRowLayout::layOut(input);
    ASSERT_TRUE(frames.track && frames.fill && frames.detail);
    EXPECT_EQ(frames.track->right(), 320 - 116);
    EXPECT_EQ(*frames.track, QRectF(320 - 116 - 40, 9, 40, 4));
    EXPECT_EQ(*frames.fill, QRectF(320 - 156, 9, 20, 4));
    EXPECT_EQ(*frames.detail, QRectF(304 - 25, 3, 25, 16));
    EXPECT_EQ(frames.title, QRectF(21, 3, 320 - 156 - 20 - 21, 16));
    EXPECT_EQ(frames.check, QRectF(8, 4, 13, 13));
    EXPECT_EQ(frames.selection, QRectF(5, 0, 310, 22));

    // A wide detail moves the gauge left: 12 points from the detail.
    input.detailSize = QSizeF(150, 16);
    frames = MenuRowLayout::layOut(input);
    EXPECT_EQ(frames.track->right(), frames.detail->left() - 12);

    // An accessory box stands 14 points from the right edge, the detail 6 points before it.
    input.content.gauge.reset();
    input.content.accessory = Accessory::dot;
    input.detailSize = QSizeF(24, 16);
    frames = MenuRowLayout::layOut(input);
    EXPECT_EQ(*frames.accessory, QRectF(320 - 30, 3, 16, 16));
    EXPECT_EQ(frames.detail->right(), 320 - 30 - 6);
    EXPECT_FALSE(frames.track);

    // Share 0 hides the fill; an indented title moves 12 points a level, its check mark with it.
    input.content.gauge = Gauge{0, Gauge::Tone::out};
    input.content.indent = 1;
    frames = MenuRowLayout::layOut(input);
    EXPECT_TRUE(frames.track);
    EXPECT_FALSE(frames.fill);
    EXPECT_EQ(frames.title.left(), 33);
    EXPECT_EQ(frames.check->right(), 33);

    // A header's detail is centred on its own height; an overlong detail leaves the title no negative width.
    input.content = plain(QStringLiteral("Sessions"), QStringLiteral("3 waiting"));
    input.content.header = true;
    input.detailSize = QSizeF(400, 13);
    frames = MenuRowLayout::layOut(input);
    EXPECT_EQ(frames.detail->top(), 4);
    EXPECT_EQ(frames.detail->height(), 13);
    EXPECT_EQ(frames.title.width(), 0);
}

// restyles() counts style passes. Setting equal content, the same highlight, or reloading without
// a source must not add one.
TEST(MenuRow, RestylesOnlyOnRealChanges) {
    MenuRow row(plain(QStringLiteral("Claude"), QStringLiteral("12%")), 260);
    const int first = row.restyles();
    row.setContent(plain(QStringLiteral("Claude"), QStringLiteral("12%")));
    row.setHighlighted(false);
    row.reload(); // no source
    EXPECT_EQ(row.restyles(), first);
    EXPECT_EQ(row.content().title, QStringLiteral("Claude"));

    int asked = 0;
    row.setSource([&] {
        ++asked;
        return plain(QStringLiteral("Claude"), QStringLiteral("12%"));
    });
    // A source returning equal content is asked once but causes no restyle; different content and
    // a highlight change each cause exactly one.
    row.reload();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(row.restyles(), first);

    row.setSource([] { return plain(QStringLiteral("Codex")); });
    row.reload();
    EXPECT_EQ(row.restyles(), first + 1);
    EXPECT_EQ(row.title(), QStringLiteral("Codex"));
    row.setHighlighted(true);
    EXPECT_EQ(row.restyles(), first + 2);
}

// Headers and disabled rows show no selection and ignore both buttons. An enabled row counts a
// left and a right click, then an accessibility press as the third. The label joins title and
// detail with ", ".
TEST(MenuRow, HeadersAndDisabledRowsShowNoSelectionAndIgnoreClicks) {
    Content header = plain(QStringLiteral("Accounts"));
    header.header = true;
    Content disabled = plain(QStringLiteral("Move"));
    disabled.enabled = false;
    Content enabled = plain(QStringLiteral("Open"), QStringLiteral("⌘O"));
    const struct {
        const char* name;
        Content content;
        bool selectable;
        QAccessible::Role role;
        QString label;
    } cases[] = {
        {"header", header, false, QAccessible::StaticText, QStringLiteral("Accounts")},
        {"disabled", disabled, false, QAccessible::MenuItem, QStringLiteral("Move")},
        {"enabled", enabled, true, QAccessible::MenuItem, QStringLiteral("Open, ⌘O")},
    };
    for (const auto& c : cases) {
        MenuRow row(c.content, 240);
        int clicks = 0;
        row.setOnClick([&] { ++clicks; });
        row.setHighlighted(true);
        EXPECT_EQ(row.selectionShown(), c.selectable) << c.name;
        click(&row, Qt::LeftButton, QPoint(40, 11));
        click(&row, Qt::RightButton, QPoint(40, 11));
        EXPECT_EQ(clicks, c.selectable ? 2 : 0) << c.name;
        EXPECT_EQ(row.accessibilityPerformPress(), c.selectable) << c.name;
        EXPECT_EQ(clicks, c.selectable ? 3 : 0) << c.name;
        EXPECT_EQ(row.accessibilityRole(), c.role) << c.name;
        EXPECT_EQ(row.accessibilityLabel(), c.label) << c.name;
        EXPECT_EQ(row.accessibleName(), c.label) << c.name;
    }
    // Without an action a press is still answered for an enabled row.
    MenuRow row(enabled, 240);
    EXPECT_TRUE(row.accessibilityPerformPress());
}

TEST(MenuRow, TheMenuItemTakesTheTitleAndCheckState) {
    QAction item;
    Content content = plain(QStringLiteral("Sounds"));
    content.checked = true;
    MenuRow row(content, 200);
    // Attaching the QAction copies title and check state into it, and later setContent calls keep
    // the check state in step.
    row.setMenuItem(&item);
    EXPECT_EQ(item.text(), QStringLiteral("Sounds"));
    EXPECT_TRUE(item.isChecked());
    content.checked = false;
    row.setContent(content);
    EXPECT_FALSE(item.isChecked());

    // Nothing is measured in a Qt menu: the title stands at the guessed place.
    const MenuRow::Measures measures = row.measures();
    EXPECT_EQ(measures.x, MenuRowLayout::guessedTitleX);
    EXPECT_EQ(measures.height, 22);
    EXPECT_FALSE(measures.menuX);
    EXPECT_FALSE(row.underPointer());
}

} // namespace
} // namespace ombrix
