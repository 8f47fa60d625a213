/*
 * Tests the smaller kit widgets, each on its own widget tree. The spinner animates only while it
 * can be seen and takes its spoke from a shared clock. The disclosure starts closed, toggles from
 * its header and signals only on a real change. Link and prominent buttons click only while
 * enabled. The prominent button takes a fixed height only when its title line fits inside. A final
 * test renders the widgets in both schemes to images for viewing.
 */
#include "design/OmbPalette.h"
#include "design/ui/KitEnvironment.h"
#include "design/ui/NativeDisclosure.h"
#include "design/ui/NativeLinkButton.h"
#include "design/ui/NativeProminentButton.h"
#include "design/ui/NativeSpinner.h"
#include "design/ui/NativeSymbolView.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>

namespace ombrix {
namespace {

TEST(NativeSpinner, TicksOnlyWhileItCanBeSeen) {
    QWidget window;
    window.setAttribute(Qt::WA_DontShowOnScreen);
    auto* spinner = new NativeSpinner(NativeSpinner::Size::small, &window);
    // Animation follows visibility: off before the first show and when the window hides, on again
    // when it shows, and off when the spinner alone is hidden.
    EXPECT_FALSE(spinner->animating());
    window.show();
    EXPECT_TRUE(spinner->animating());
    window.hide(); // hidden with its window
    EXPECT_FALSE(spinner->animating());
    window.show();
    EXPECT_TRUE(spinner->animating());
    spinner->hide();
    EXPECT_FALSE(spinner->animating());
    EXPECT_EQ(spinner->sizeHint(), QSize(16, 16));
    EXPECT_EQ(NativeSpinner(NativeSpinner::Size::regular).sizeHint(), QSize(20, 20));
    // The leading spoke follows one clock, so a spinner made anew goes on where the last one was.
    EXPECT_EQ(NativeSpinner::stepAt(0), 0);
    // The expected steps are floor(ms / tickMs) mod spokes: one millisecond short of a tick is
    // still 0, three ticks give 3, and a full turn wraps to 0.
    EXPECT_EQ(NativeSpinner::stepAt(NativeSpinner::tickMs - 1), 0);
    EXPECT_EQ(NativeSpinner::stepAt(NativeSpinner::tickMs * 3), 3);
    EXPECT_EQ(NativeSpinner::stepAt(NativeSpinner::tickMs * NativeSpinner::spokes), 0);
}

TEST(NativeDisclosure, StartsCollapsedAndTheHeaderToggles) {
    QWidget window;
    window.setAttribute(Qt::WA_DontShowOnScreen);
    auto* layout = new QVBoxLayout(&window);
    auto* group = new NativeDisclosure(QStringLiteral("Previous steps"), new QLabel(QStringLiteral("One")));
    layout->addWidget(group);
    window.show();
    QList<bool> told;
    // Connected after show, so told records only the changes made below.
    QObject::connect(group, &NativeDisclosure::expandedChanged, [&](bool open) { told << open; });
    EXPECT_FALSE(group->expanded());
    EXPECT_FALSE(group->content()->isVisible());
    const int closedHeight = group->sizeHint().height();
    group->header()->click();
    EXPECT_TRUE(group->expanded());
    EXPECT_TRUE(group->content()->isVisible());
    // Opening must raise the size hint above the closed one, because the content now counts toward
    // it.
    EXPECT_GT(group->sizeHint().height(), closedHeight);
    group->header()->click();
    EXPECT_FALSE(group->expanded());
    // setExpanded(false) on a closed group leaves told at the two clicks.
    group->setExpanded(false); // no change, no word
    EXPECT_EQ(told, (QList<bool>{true, false}));
}

TEST(NativeButtons, ClickWhenEnabledOnly) {
    NativeLinkButton link(QStringLiteral("View conversations"));
    NativeProminentButton prominent(QStringLiteral("Move"));
    for (QAbstractButton* button : {static_cast<QAbstractButton*>(&link), static_cast<QAbstractButton*>(&prominent)}) {
        int clicks = 0;
        QObject::connect(button, &QAbstractButton::clicked, [&] { ++clicks; });
        // Only this first click counts; QAbstractButton::click does nothing once the button is
        // disabled.
        button->click();
        button->setEnabled(false);
        button->click();
        EXPECT_EQ(clicks, 1);
        EXPECT_GT(button->sizeHint().width(), 0);
    }
    EXPECT_GT(prominent.sizeHint().height(), link.sizeHint().height());
}

// A page that fixes a main button's height (the accounts page's 27) gets a button that asks that height wherever its
// title's line fits inside with room above and below, whatever the font's line height; a height too small for the
// line is not asked for, so a layout that gives it is seen to cut the title.
TEST(NativeButtons, AProminentButtonOfAFixedHeightAsksItWhileItsTitleFits) {
    NativeProminentButton free(QStringLiteral("Se connecter"));
    // The title's line height is rounded up to whole pixels; the cases below are built from it.
    const int line = int(std::ceil(QFontMetricsF(free.font()).height()));
    EXPECT_GE(free.sizeHint().height(), line + 12) << "the regular room around the title";
    struct Case {
        const char* name;
        int height;
        bool asked;
    };
    // With a 16-pixel line, for example, a fixed 24 is asked for and 23 is not: four pixels above
    // and below is the least room.
    const Case cases[] = {
        {"the accounts page's height", 27, true},
        {"the line and four points each side", line + 8, true},
        {"less than that", line + 7, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NativeProminentButton fixed(QStringLiteral("Se connecter"));
        fixed.setFixedHeight(c.height);
        EXPECT_EQ(fixed.sizeHint().height() == c.height, c.asked) << fixed.sizeHint().height();
        // Fixing the height must leave the width hint unchanged.
        EXPECT_EQ(fixed.sizeHint().width(), free.sizeHint().width());
    }
}

TEST(SecondaryKitRender, SpinnerDisclosureAndButtons) {
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        QWidget page;
        page.setAttribute(Qt::WA_DontShowOnScreen);
        const OmbPalette tokens = OmbPalette::of(scheme);
        QPalette palette = page.palette();
        palette.setColor(QPalette::Window, tokens.paper.color());
        palette.setColor(QPalette::WindowText, tokens.text.color());
        page.setPalette(palette);
        page.setAutoFillBackground(true);
        // The page takes the scheme's paper and text colours, and the kit scheme is set so its
        // widgets draw to match.
        KitEnvironment::setScheme(&page, scheme);
        page.setFixedWidth(320);
        auto* layout = new QVBoxLayout(&page);
        layout->setContentsMargins(16, 16, 16, 16);
        auto* row = new QHBoxLayout;
        row->addWidget(new NativeSpinner(NativeSpinner::Size::small));
        row->addWidget(new NativeSpinner(NativeSpinner::Size::regular));
        for (const char* symbol : {"command", "sparkles", "hammer", "sun.max", "terminal"})
            row->addWidget(new NativeSymbolView(QString::fromLatin1(symbol), 18));
        row->addStretch(1);
        layout->addLayout(row);
        auto* closed = new NativeDisclosure(QStringLiteral("Previous steps"), new QLabel(QStringLiteral("Hidden")));
        auto* open = new NativeDisclosure(QStringLiteral("Étapes précédentes"), new QLabel(QStringLiteral("Shown")));
        open->setExpanded(true);
        layout->addWidget(closed);
        layout->addWidget(open);
        layout->addWidget(new NativeLinkButton(QStringLiteral("View conversations")));
        auto* disabled = new NativeLinkButton(QStringLiteral("Copy command"));
        disabled->setEnabled(false);
        layout->addWidget(disabled);
        layout->addWidget(new NativeProminentButton(QStringLiteral("Move here")));
        page.show();
        // adjustSize after show fits the height to the laid-out content, inside the fixed
        // 320-pixel width.
        page.adjustSize();
        // The image is twice the page size at ratio 2, so the page renders at double density on a
        // transparent ground.
        QImage image(page.size() * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        image.fill(Qt::transparent);
        page.render(&image);
        const QString name = scheme == ColorScheme::dark ? "dark" : "light";
        ASSERT_TRUE(image.save(test::outputPath(QStringLiteral("kit/secondary-%1.png").arg(name))));
    }
}

} // namespace
} // namespace ombrix
