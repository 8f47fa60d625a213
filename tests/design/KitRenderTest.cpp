/*
 * Builds the kit's real widgets in light and dark schemes on fixed-width pages. Each page is
 * rendered at device pixel ratio 2 and saved as a PNG under the test output path so it can be
 * looked at. page sets the palette, scheme and a vertical layout, render lays the widget out and
 * paints it, and row fills a menu row's content. Only a few values are asserted: the pill button's
 * height, the pressed look under reduced motion, the meter fills, and the surface's fill and its
 * effect on lightness.
 */
#include "design/OmbTokens.h"
#include "design/PillFace.h"
#include "design/ui/CandyBar.h"
#include "design/ui/GuideCard.h"
#include "design/ui/Keycap.h"
#include "design/ui/KitEnvironment.h"
#include "design/ui/MenuRow.h"
#include "design/ui/NativeMeter.h"
#include "design/ui/NativePressStyle.h"
#include "design/ui/NativeRule.h"
#include "design/ui/NativeSection.h"
#include "design/ui/NativeSurface.h"
#include "design/ui/OmbIcon.h"
#include "design/ui/PillButton.h"
#include "design/ui/StepRow.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace ombrix {
namespace {

// Any scheme other than dark is named "light" in the output file names.
const char* schemeName(ColorScheme scheme) { return scheme == ColorScheme::dark ? "dark" : "light"; }

// A page in the scheme's paper colour, laid out top to bottom.
std::unique_ptr<QWidget> page(ColorScheme scheme, int width) {
    auto widget = std::make_unique<QWidget>();
    // Keeps the page off screen, while show() still lets it lay out and polish before it is
    // rendered.
    widget->setAttribute(Qt::WA_DontShowOnScreen);
    const OmbPalette tokens = OmbPalette::of(scheme);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, tokens.paper.color());
    palette.setColor(QPalette::WindowText, tokens.text.color());
    // The highlight colours are fixed per scheme rather than taken from the system, so the
    // pictures do not depend on the machine.
    palette.setColor(QPalette::Highlight, scheme == ColorScheme::dark ? QColor(0x2F5FD0) : QColor(0x3874E8));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    widget->setPalette(palette);
    // Without this, the page would render transparent instead of in the paper colour.
    widget->setAutoFillBackground(true);
    // Records the scheme on the page itself; reduced motion is set the same way, per widget,
    // further down.
    KitEnvironment::setScheme(widget.get(), scheme);
    auto* layout = new QVBoxLayout(widget.get());
    // Tests replace these margins and this spacing where they need to; the menu test sets the
    // spacing to 0.
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(10);
    // A fixed width leaves only the height for adjustSize in render to choose.
    widget->setFixedWidth(width);
    return widget;
}

// Sizes and shows the widget so its layout settles, then paints it into an image twice its size
// with device pixel ratio 2. The result is in device pixels, so callers double logical coordinates
// before reading it.
QImage render(QWidget& widget, const QString& name) {
    widget.adjustSize();
    widget.show();
    QImage image(widget.size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::transparent);
    widget.render(&image);
    image.save(test::outputPath(QStringLiteral("kit/%1.png").arg(name)));
    return image;
}

// detail defaults to none, so the row shows a title alone.
MenuRowContent row(const QString& title, std::optional<QString> detail = std::nullopt) {
    MenuRowContent content;
    content.title = title;
    content.detail = std::move(detail);
    return content;
}

TEST(KitRender, MenuRowsInEveryState) {
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        auto menu = page(scheme, 340);
        menu->layout()->setSpacing(0);
        menu->layout()->setContentsMargins(0, 6, 0, 6);
        QList<MenuRowContent> contents;
        MenuRowContent header = row(QStringLiteral("Claude"), QStringLiteral("2 accounts"));
        header.header = true;
        contents << header;
        MenuRowContent checked = row(QStringLiteral("Sounds"));
        checked.checked = true;
        contents << checked;
        // Three indented gauge rows, at shares 0.35, 0.8 and 1.0 with the calm, soon and out
        // tones, each with its own detail text.
        for (const auto& [share, tone, detail] :
             {std::tuple{0.35, MenuRowContent::Gauge::Tone::calm, QStringLiteral("35%")},
              std::tuple{0.8, MenuRowContent::Gauge::Tone::soon, QStringLiteral("80% · resets 14:05")},
              std::tuple{1.0, MenuRowContent::Gauge::Tone::out, QStringLiteral("out")}}) {
            MenuRowContent gauge = row(QStringLiteral("work@example.com"), detail);
            gauge.gauge = MenuRowContent::Gauge{share, tone};
            gauge.indent = 1;
            contents << gauge;
        }
        MenuRowContent spinner = row(QStringLiteral("Signing in…"));
        spinner.accessory = MenuRowContent::Accessory::spinner;
        MenuRowContent done = row(QStringLiteral("Moved"));
        done.accessory = MenuRowContent::Accessory::done;
        MenuRowContent dot = row(QStringLiteral("Update ready"));
        dot.accessory = MenuRowContent::Accessory::dot;
        MenuRowContent disabled = row(QStringLiteral("Move session"), QStringLiteral("busy"));
        disabled.enabled = false;
        contents << spinner << done << dot << disabled << row(QStringLiteral("Open accounts"), QStringLiteral("⌘O"));
        // One width for all contents, so every row lines up; the page is then made 40 wider than
        // that width.
        const qreal width = MenuRow::width(contents);
        for (qsizetype i = 0; i < contents.size(); ++i) {
            auto* item = new MenuRow(contents[i], width, menu.get());
            // The last row is the one under the pointer, and the dot row too, to show both highlighted.
            item->setHighlighted(i == contents.size() - 1 || contents[i].accessory == MenuRowContent::Accessory::dot ||
                                 contents[i].header || !contents[i].enabled);
            menu->layout()->addWidget(item);
        }
        menu->setFixedWidth(int(width) + 40);
        render(*menu, QStringLiteral("menu-rows-%1").arg(schemeName(scheme)));
    }
}

// Four prominent then four quiet pills, each at rest, hovered, hovered and pressed, and disabled.
TEST(KitRender, PillsAtRestHoveredPressedAndDisabled) {
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        const QSizeF size = PillFace::size(QStringLiteral("Continue"));
        const QMarginsF room = PillFace::shadowRoom();
        const qreal cellWidth = size.width() + room.left() + room.right();
        const qreal cellHeight = size.height() + room.top() + room.bottom();
        const struct {
            bool prominent, hovered, pressed, enabled;
        } states[] = {{true, false, false, true},  {true, true, false, true},   {true, true, true, true},
                      {true, false, false, false}, {false, false, false, true}, {false, true, false, true},
                      {false, true, true, true},   {false, false, false, false}};
        // Four cells across and two down, doubled for device pixel ratio 2 and filled with the
        // scheme's paper colour.
        QImage image(QSize(int(cellWidth * 4), int(cellHeight * 2)) * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        image.fill(OmbPalette::of(scheme).paper.color());
        QPainter painter(&image);
        for (int i = 0; i < 8; ++i) {
            PillFace face;
            face.prominent = states[i].prominent;
            face.hovered = states[i].hovered;
            face.pressed = states[i].pressed;
            face.enabled = states[i].enabled;
            face.scheme = scheme;
            // Cell i sits in column i % 4 and row i / 4, inset by the shadow room; for example, i
            // = 5 lands in column 1 of the second row.
            const QRectF capsule(QPointF((i % 4) * cellWidth + room.left(), (i / 4) * cellHeight + room.top()), size);
            face.paint(painter, capsule, QStringLiteral("Continue"));
        }
        painter.end();
        image.save(test::outputPath(QStringLiteral("kit/pills-%1.png").arg(schemeName(scheme))));

        // The button itself at rest, prominent and quiet.
        auto buttons = page(scheme, 320);
        auto* line = new QHBoxLayout;
        // The boolean is true for "Continue" and false for "Later", giving the prominent and quiet
        // buttons the comment above names.
        auto* go = new PillButton(QStringLiteral("Continue"), true, {}, buttons.get());
        auto* later = new PillButton(QStringLiteral("Later"), false, {}, buttons.get());
        line->addWidget(go);
        line->addWidget(later);
        line->addStretch();
        static_cast<QVBoxLayout*>(buttons->layout())->addLayout(line);
        render(*buttons, QStringLiteral("pill-buttons-%1").arg(schemeName(scheme)));
        // The button's height hint is the capsule's height plus the top and bottom shadow room,
        // rounded up. For example, a sum of 39.5 would give 40.
        EXPECT_EQ(go->sizeHint().height(),
                  int(std::ceil(PillFace::size(QStringLiteral("Continue")).height() + room.top() + room.bottom())));
    }
}

TEST(KitRender, StepRowsBarsKeysIconsAndCard) {
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        auto kit = page(scheme, 440);
        auto* layout = static_cast<QVBoxLayout*>(kit->layout());
        using Status = StepRow::Status;
        layout->addWidget(new StepRow(QStringLiteral("terminal"), QStringLiteral("Install the command"),
                                      QStringLiteral("So sessions can move between accounts."), Status::todo, true,
                                      QStringLiteral("Install"), {}, kit.get()));
        layout->addWidget(new StepRow(QStringLiteral("shield"), QStringLiteral("Keep Ombrix running"),
                                      QStringLiteral("A small service starts it with your session."), Status::todo,
                                      false, QStringLiteral("Turn on"), {}, kit.get()));
        layout->addWidget(new StepRow(QStringLiteral("clock"), QStringLiteral("Reading your limits"),
                                      QStringLiteral("This takes a few seconds."), Status::working, false, std::nullopt,
                                      {}, kit.get()));
        layout->addWidget(new StepRow(QStringLiteral("person.2"), QStringLiteral("Accounts found"),
                                      QStringLiteral("Two Claude accounts and one Codex account."), Status::done, false,
                                      std::nullopt, {}, kit.get()));
        layout->addWidget(new StepRow(QStringLiteral("wifi"), QStringLiteral("Link a computer"),
                                      QStringLiteral("The other computer did not answer. Check that it is awake "
                                                     "and on the same network, then try again."),
                                      Status::failed, true, QStringLiteral("Try again"), {}, kit.get()));
        // The first argument is the share and the second a phase. 0.01 shows the minimum sliver
        // that KitMeasures::candyFilled gives a tiny share.
        layout->addWidget(new CandyBar(0.42, std::nullopt, kit.get()));
        layout->addWidget(new CandyBar(0.01, std::nullopt, kit.get()));
        // Bars with no share, drawn at phases 0, 0.5 and 1.
        for (const double phase : {0.0, 0.5, 1.0})
            layout->addWidget(new CandyBar(std::nullopt, phase, kit.get()));
        auto* breathing = new CandyBar(std::nullopt, 0.3, kit.get());
        // Reduced motion is set on this bar alone, so it can be compared with the three bars
        // above.
        KitEnvironment::setReduceMotion(breathing, true);
        layout->addWidget(breathing);

        auto* keys = new QHBoxLayout;
        keys->addWidget(new Keycap(QStringLiteral("⌘"), false, kit.get()));
        keys->addWidget(new Keycap(QStringLiteral("i"), true, kit.get()));
        keys->addWidget(new Keycap(QStringLiteral("Return"), false, kit.get()));
        keys->addStretch();
        layout->addLayout(keys);

        auto* icons = new QHBoxLayout;
        // These sizes span the 64-point line at which KitMeasures switches to the face sprite.
        for (const qreal size : {96.0, 64.0, 48.0, 16.0})
            icons->addWidget(new OmbIcon(size, kit.get()), 0, Qt::AlignBottom);
        icons->addStretch();
        layout->addLayout(icons);
        layout->addWidget(new GuideCard(QStringLiteral("Drag Ombrix here"),
                                        QStringLiteral("Drop the icon into the list to let it read your sessions."),
                                        std::nullopt, kit.get()));
        render(*kit, QStringLiteral("kit-%1").arg(schemeName(scheme)));
    }
}

TEST(KitRender, AccountsWindowWidgets) {
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        auto window = page(scheme, 420);
        auto* layout = static_cast<QVBoxLayout*>(window->layout());
        layout->addWidget(new NativeSection(QStringLiteral("Accounts"), QStringLiteral("3 signed in"), window.get()));
        // An empty detail string tests a section with no count.
        layout->addWidget(new NativeSection(QStringLiteral("Sessions"), QString(), window.get()));
        auto* content = new QWidget;
        auto* inner = new QVBoxLayout(content);
        inner->setContentsMargins(0, 0, 0, 0);
        auto* name = new QLabel(QStringLiteral("work@example.com"), content);
        name->setFont(NativeType::font(13, QFont::DemiBold));
        inner->addWidget(name);
        // The meters are fed 0.5, 1.7 with the out colour, and -0.2; their fill widths are checked
        // after rendering.
        auto* half = new NativeMeter(0.5, std::nullopt, 6, QStringLiteral("Half used"), content);
        auto* over = new NativeMeter(1.7, OmbPalette::of(scheme).out.color(), 6, QStringLiteral("Used up"), content);
        auto* broken = new NativeMeter(-0.2, std::nullopt, 6, QStringLiteral("Nothing"), content);
        inner->addWidget(half);
        inner->addWidget(over);
        inner->addWidget(broken);
        inner->addWidget(new NativeRule(content));
        auto* press = new QPushButton(QStringLiteral("Pressed"), content);
        press->setFlat(true);
        // Under reduced motion the press dims at once, without scaling.
        KitEnvironment::setReduceMotion(press, true);
        auto* style = new NativePressStyle(press);
        // setDown and an explicit pressed() signal put the button in its pressed state without any
        // mouse event.
        press->setDown(true);
        emit press->pressed();
        // Read at the style's own clock: the opacity dims to 0.65, and with reduced motion the
        // scale stays 1, matching KitMeasures::pressedScale(true, true).
        EXPECT_EQ(style->lookAt(style->clock()).opacity, 0.65);
        EXPECT_EQ(style->lookAt(style->clock()).scale, 1);
        inner->addWidget(press);
        auto* surface = new NativeSurface(content, window.get());
        layout->addWidget(surface);
        const QImage image = render(*window, QStringLiteral("accounts-widgets-%1").arg(schemeName(scheme)));

        // Checked only after render, because a meter's width is known once the layout has run:
        // half the width, the full width for 1.7, and 0 for -0.2.
        EXPECT_EQ(half->fillWidth(), half->width() * 0.5);
        EXPECT_EQ(over->fillWidth(), over->width());
        EXPECT_EQ(broken->fillWidth(), 0);
        // The surface's fill is white at about 4.7% alpha in dark and black at about 3.3% alpha in
        // light.
        EXPECT_EQ(NativeSurface::fill(surface),
                  scheme == ColorScheme::dark ? QColor::fromRgbF(1, 1, 1, 0.047f) : QColor::fromRgbF(0, 0, 0, 0.033f));
        // The surface's corner area shows the page through its faint fill, a little lighter or darker.
        const QPoint inside = surface->mapTo(window.get(), QPoint(20, 4)) * 2;
        const QColor paper = OmbPalette::of(scheme).paper.color();
        const QColor seen = image.pixelColor(inside);
        // The white overlay must lighten the dark paper and the black overlay must darken the
        // light paper.
        if (scheme == ColorScheme::dark)
            EXPECT_GT(seen.lightness(), paper.lightness());
        else
            EXPECT_LT(seen.lightness(), paper.lightness());
    }
}

} // namespace
} // namespace ombrix
