#include "design/ui/NativePalette.h"

#include "design/OmbPalette.h"
#include "design/ui/KitEnvironment.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QScopeGuard>
#include <QScrollBar>
#include <QToolTip>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace ombrix {
namespace {

const char* nameOf(ColorScheme scheme) { return scheme == ColorScheme::dark ? "dark" : "light"; }

// The mean lightness of a region of a picture.
int meanLightness(const QImage& image, const QRect& region) {
    qint64 sum = 0;
    qint64 count = 0;
    for (int y = region.top(); y <= region.bottom(); ++y) {
        for (int x = region.left(); x <= region.right(); ++x) {
            sum += image.pixelColor(x, y).lightness();
            ++count;
        }
    }
    return count ? int(sum / count) : -1;
}

// The lightest pixel of a region: the ink of the text drawn there on a dark ground.
int lightest(const QImage& image, const QRect& region) {
    int most = 0;
    for (int y = region.top(); y <= region.bottom(); ++y)
        for (int x = region.left(); x <= region.right(); ++x)
            most = std::max(most, image.pixelColor(x, y).lightness());
    return most;
}

int darkest(const QImage& image, const QRect& region) {
    int least = 255;
    for (int y = region.top(); y <= region.bottom(); ++y)
        for (int x = region.left(); x <= region.right(); ++x)
            least = std::min(least, image.pixelColor(x, y).lightness());
    return least;
}

QRect within(const QWidget* widget, const QWidget* window) {
    return QRect(widget->mapTo(window, QPoint(0, 0)), widget->size());
}

// What Qt draws by itself takes the scheme's colours: scroll bars, combo boxes, text fields and plain labels are
// dark in the dark scheme and light in the light one, with text that reads on them.
TEST(NativePalette, WidgetsQtDrawsFollowTheScheme) {
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        const bool dark = scheme == ColorScheme::dark;
        QWidget window;
        window.setAttribute(Qt::WA_DontShowOnScreen);
        NativePalette::apply(&window, scheme);
        EXPECT_EQ(KitEnvironment::scheme(&window), scheme);
        auto* column = new QVBoxLayout(&window);
        auto* label = new QLabel(QStringLiteral("Moving\u2026"), &window);
        QFont big = label->font();
        big.setPixelSize(18);
        big.setBold(true);
        label->setFont(big);
        auto* combo = new QComboBox(&window);
        combo->addItems({QStringLiteral("After 5 minutes"), QStringLiteral("Never")});
        auto* field = new QLineEdit(QStringLiteral("Work"), &window);
        auto* bar = new QScrollBar(Qt::Vertical, &window);
        bar->setRange(0, 1000);
        bar->setPageStep(50);
        bar->setFixedHeight(160);
        column->addWidget(label);
        column->addWidget(combo);
        column->addWidget(field);
        column->addWidget(bar, 0, Qt::AlignLeft);
        window.resize(260, 320);
        window.show();
        test::drainEvents();
        const QImage image = window.grab().toImage();
        image.save(test::outputPath(QStringLiteral("design/palette-widgets-%1.png").arg(QLatin1String(nameOf(scheme)))));

        const auto ground = [&](const QWidget* widget) { return meanLightness(image, within(widget, &window)); };
        // The handle sits at the top of the bar: its lower half is the groove.
        QRect groove = within(bar, &window);
        groove.setTop(groove.center().y());
        for (const auto& [what, lightness] : {std::pair{"scroll bar", meanLightness(image, groove)},
                                              std::pair{"combo box", ground(combo)},
                                              std::pair{"text field", ground(field)},
                                              std::pair{"label", ground(label)}}) {
            if (dark) {
                EXPECT_LT(lightness, 90) << what << " in the dark scheme";
            } else {
                EXPECT_GT(lightness, 180) << what << " in the light scheme";
            }
        }
        // The label's text stands out from its ground.
        if (dark) {
            EXPECT_GT(lightest(image, within(label, &window)), 200) << "the label's text is light on dark";
        } else {
            EXPECT_LT(darkest(image, within(label, &window)), 60) << "the label's text is dark on light";
        }
    }
}

// A disabled control fades; the window's look does not depend on whether it is active.
TEST(NativePalette, DisabledTextFadesAndTheInactiveLookIsTheActiveOne) {
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        const QPalette palette = NativePalette::of(scheme);
        const OmbPalette tokens = OmbPalette::of(scheme);
        for (int role = 0; role < QPalette::NColorRoles; ++role) {
            const auto r = QPalette::ColorRole(role);
            EXPECT_EQ(palette.color(QPalette::Inactive, r), palette.color(QPalette::Active, r))
                << nameOf(scheme) << " role " << role;
        }
        EXPECT_EQ(palette.color(QPalette::Active, QPalette::WindowText), tokens.text.color()) << nameOf(scheme);
        EXPECT_EQ(palette.color(QPalette::Disabled, QPalette::ButtonText), tokens.text3.color()) << nameOf(scheme);
        EXPECT_EQ(palette.color(QPalette::Active, QPalette::Highlight), tokens.accent.color()) << nameOf(scheme);
    }
}

// The application's palette reaches the windows that nobody dresses: a menu and a message box made afterwards, as
// the popover's menus, its boxes and the tower menu are, and the tooltips.
TEST(NativePalette, TheApplicationsPaletteReachesMenusBoxesAndTooltips) {
    const QPalette before = QApplication::palette();
    const QPalette tipsBefore = QToolTip::palette();
    const auto restore = qScopeGuard([&] {
        QApplication::setPalette(before);
        QToolTip::setPalette(tipsBefore);
    });
    NativePalette::applyToApplication(ColorScheme::dark);
    EXPECT_EQ(QToolTip::palette().color(QPalette::ToolTipBase), OmbPalette::of(ColorScheme::dark).card.color());

    QMenu menu;
    menu.addAction(QStringLiteral("Refresh Accounts"));
    menu.addAction(QStringLiteral("Quit Ombrix"));
    menu.adjustSize();
    const QImage picture = menu.grab().toImage();
    EXPECT_LT(meanLightness(picture, picture.rect()), 90) << "a menu made after the change is dark";
    EXPECT_GT(lightest(picture, picture.rect()), 200) << "with light text";

    QMessageBox box;
    box.setText(QStringLiteral("Refresh accounts?"));
    box.adjustSize();
    const QImage boxPicture = box.grab().toImage();
    EXPECT_LT(meanLightness(boxPicture, boxPicture.rect()), 90);
    EXPECT_EQ(KitEnvironment::scheme(&box), ColorScheme::dark) << "what the kit draws in it follows";

    // Windows that exist take the change as the event loop hands it to them.
    NativePalette::applyToApplication(ColorScheme::light);
    test::drainEvents();
    const QImage lightMenu = menu.grab().toImage();
    EXPECT_GT(meanLightness(lightMenu, lightMenu.rect()), 180) << "and it turns light again";
}

} // namespace
} // namespace ombrix
