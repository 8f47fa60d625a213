/*
 * Tests the design kit's sheets, each built from a KitWords that picks English or French: the
 * three-column grid, the buttons, steps, menu and brand sheets, the menu bar, the hero and the
 * gallery. Most tests build a sheet, collect its child widgets with findChildren, and check their
 * count, order, state and text. Checks that depend on layout first show the widget off screen with
 * WA_DontShowOnScreen and drain pending events, so sizes are settled before they are read. The
 * gallery test renders into a temporary folder and copies each picture into the test output folder
 * so a person can look at it.
 */
#include "design/NativeFormat.h"
#include "design/OmbTokens.h"
#include "design/ui/CandyBar.h"
#include "design/ui/Keycap.h"
#include "design/ui/KitEnvironment.h"
#include "design/ui/PillButton.h"
#include "design/ui/StepRow.h"
#include "lifecycle/ui/OnboardingHello.h"
#include "support/TestSupport.h"
#include "support/TextFits.h"
#include "tools/KitFrame.h"
#include "tools/ui/KitBrandSheet.h"
#include "tools/ui/KitButtonsSheet.h"
#include "tools/ui/KitGallery.h"
#include "tools/ui/KitHero.h"
#include "tools/ui/KitMenuBar.h"
#include "tools/ui/KitMenuSheet.h"
#include "tools/ui/KitStepsSheet.h"
#include "tower/TowerGlyph.h"

#include <QDir>
#include <QGridLayout>
#include <QImage>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace ombrix {
namespace {

using namespace std::chrono_literals;

// Gathers the text of every KitText below the sheet, in the order findChildren returns them. Tests
// can then ask whether a string is shown without knowing which widget holds it; text held by other
// widget kinds is not included.
QStringList texts(const QWidget& sheet) {
    QStringList all;
    for (const KitText* text : sheet.findChildren<KitText*>())
        all << text->text();
    return all;
}

// An empty row list still gives the layout one row, the header, while the grid itself reports no
// rows.
TEST(Grid3, WithoutRowsShowsOnlyItsHeader) {
    Grid3 grid({QString(), QStringLiteral("Next action"), QStringLiteral("Quiet")}, {});
    EXPECT_EQ(grid.rowCount(), 0);
    EXPECT_EQ(static_cast<QGridLayout*>(grid.layout())->rowCount(), 1);
    ASSERT_EQ(grid.header().size(), 3);
    // Lets the layout give the header cells their geometry; the widths below are only meaningful
    // after this.
    grid.adjustSize();
    EXPECT_EQ(grid.header()[0]->width(), Grid3::kFirst);
    EXPECT_EQ(grid.header()[1]->width(), Grid3::kSecond);
}

TEST(KitButtonsSheet, ShowsTheFourStatesThenTheLiveButtonAndTheKeyCaps) {
    // Per-language expectations: the four state names in order, the third header, the label every
    // quiet face carries, the text of the keycap that waits for a key, and the right-hand option
    // cap.
    struct Case {
        bool french;
        QStringList states;
        QString quiet;
        QString quietLabel;
        QString listening;
        QString rightOption;
    };
    const QList<Case> cases{
        {false, {"Rest", "Hover", "Pressed", "Disabled"}, "Quiet", "Not Now", "Press a key…", "Right ⌥"},
        {true, {"Repos", "Survol", "Pression", "Désactivé"}, "Discret", "Plus tard", "Appuyez…", "⌥ droite"},
    };
    for (const Case& c : cases) {
        KitButtonsSheet sheet(KitWords{c.french});
        auto* grid = sheet.findChild<Grid3*>();
        ASSERT_TRUE(grid);
        EXPECT_EQ(grid->header()[0]->text(), QString());
        EXPECT_EQ(grid->header()[2]->text(), c.quiet);
        EXPECT_EQ(grid->rowCount(), 4);
        QStringList names;
        // The state list is read from the static states() rather than from the widgets, so the
        // names are checked at their source.
        for (const auto& state : KitButtonsSheet::states(KitWords{c.french}))
            names << state.name;
        EXPECT_EQ(names, c.states);

        const QList<KitFace*> faces = sheet.findChildren<KitFace*>();
        // Eight faces for four state rows, two faces per row.
        ASSERT_EQ(faces.size(), 8);
        for (const KitFace* face : faces) {
            // Only the disabled row draws the kit's disabled look, in both columns.
            EXPECT_EQ(face->state().enabled, face->state().name != c.states[3]);
            if (!face->prominent()) {
                EXPECT_EQ(face->label(), c.quietLabel);
            }
        }
        // Apart from the drawn faces, the sheet holds exactly one real PillButton, and it is the
        // prominent kind.
        const QList<PillButton*> live = sheet.findChildren<PillButton*>();
        ASSERT_EQ(live.size(), 1);
        EXPECT_TRUE(live[0]->prominent());

        QStringList caps;
        QStringList listening;
        for (const Keycap* cap : sheet.findChildren<Keycap*>()) {
            caps << cap->text();
            if (cap->listening())
                listening << cap->text();
        }
        // The caps are compared in findChildren order. The listening text appears once in that
        // list, and it is the only cap whose listening() is true.
        EXPECT_EQ(caps, (QStringList{"⌃", "⌥", "D", "fn", c.rightOption, c.listening, "⌃", "⌥", "D"}));
        EXPECT_EQ(listening, QStringList(c.listening));
    }
}

TEST(KitStepsSheet, ShowsTheFiveRowsAndTheBarsWithTheirPercentages) {
    // Each row's status, next flag and button are checked by position, so the order of rows is
    // part of what is tested.
    for (const bool french : {false, true}) {
        KitStepsSheet sheet(KitWords{french});
        const QList<StepRow*> rows = sheet.findChildren<StepRow*>();
        ASSERT_EQ(rows.size(), 5);
        const QList<StepStatus> statuses{StepStatus::done, StepStatus::working, StepStatus::todo, StepStatus::todo,
                                         StepStatus::failed};
        for (qsizetype at = 0; at < rows.size(); ++at) {
            EXPECT_EQ(rows[at]->status(), statuses[at]) << at;
            // next() is true on every row except the fourth (index 3).
            EXPECT_EQ(rows[at]->next(), at != 3) << at;
            // Rows from index 2 onward carry a button; the first two have none.
            EXPECT_EQ(rows[at]->button().has_value(), at >= 2) << at;
        }
        EXPECT_EQ(rows[0]->why(), KitStepsSheet::sampleAccount());
        EXPECT_EQ(rows[1]->title(),
                  french ? QStringLiteral("Outils de cet ordinateur") : QStringLiteral("This computer’s tools"));

        const QList<CandyBar*> bars = sheet.findChildren<CandyBar*>();
        // Seven bars: the first five show KitStepsSheet::shares() in order with no phase, and the
        // last two are phase bars with no share.
        ASSERT_EQ(bars.size(), 7);
        for (qsizetype at = 0; at < 5; ++at) {
            EXPECT_EQ(bars[at]->share(), KitStepsSheet::shares()[at]);
            EXPECT_FALSE(bars[at]->phase());
        }
        // Laid out at the gallery's width, every bar spans what its label leaves of the column.
        sheet.setAttribute(Qt::WA_DontShowOnScreen);
        sheet.setFixedWidth(420);
        sheet.show();
        test::drainEvents();
        for (const CandyBar* bar : bars)
            EXPECT_EQ(bar->width(), 420 - 2 * 24 - 12 - 64);
        // The phase bars are read after the sheet is shown; they sit at 0.1 and 0.9, and bars[5]
        // has no share.
        EXPECT_EQ(bars[5]->phase(), 0.1);
        EXPECT_EQ(bars[6]->phase(), 0.9);
        EXPECT_FALSE(bars[5]->share());

        const QStringList shown = texts(sheet);
        const QString locale = french ? QStringLiteral("fr") : QStringLiteral("en");
        // Each share, formatted by NativeFormat::percent in the sheet's locale, must be among the
        // shown texts.
        for (const double share : KitStepsSheet::shares())
            EXPECT_TRUE(shown.contains(NativeFormat::percent(share, locale))) << share;
        if (!french) {
            // In English the literal strings are checked as well, so the format is pinned apart
            // from NativeFormat itself.
            for (const char* percent : {"0%", "2%", "35%", "80%", "100%"})
                EXPECT_TRUE(shown.contains(QString::fromLatin1(percent))) << percent;
        }
        // The busy label appears exactly twice.
        EXPECT_EQ(shown.count(french ? QStringLiteral("en cours") : QStringLiteral("busy")), 2);
    }
}

TEST(KitMenuSheet, ShowsTheRowsTheUpdateStatesAndTheToastsThatCouldBeDrawn) {
    struct Case {
        bool french;
        QStringList titles;
    };
    const QList<Case> cases{
        {false,
         {"Sound", "Keep Sessions Alive…", "Refresh", "Open Ombrix", "Check for Updates…", "Update to Ombrix 2.2",
          "Checking for Updates…", "Ombrix Is Up to Date"}},
        {true,
         {"Son", "Garder les sessions en vie…", "Actualiser", "Ouvrir Ombrix", "Rechercher les mises à jour…",
          "Mettre à jour vers Ombrix 2.2", "Recherche des mises à jour…", "Ombrix est à jour"}},
    };
    for (const Case& c : cases) {
        KitMenuSheet sheet(KitWords{c.french});
        QStringList titles;
        // Each row must have the fixed menu-row height, and only the row titled with the fourth
        // title is highlighted.
        for (const KitMenuRow* row : sheet.menuRows()) {
            titles << row->title();
            EXPECT_EQ(row->height(), int(MenuRowLayout::height));
            EXPECT_EQ(row->highlighted(), row->title() == c.titles[3]);
        }
        EXPECT_EQ(titles, c.titles);
        const QList<KitMenuRow*> rows = sheet.menuRows();
        // Rows are checked by position: the first is checked, the second shows an off detail, the
        // third is disabled, and the last three carry the dot, spinner and done accessories.
        EXPECT_TRUE(rows[0]->content().checked);
        EXPECT_EQ(rows[1]->content().detail, c.french ? QStringLiteral("Éteint") : QStringLiteral("Off"));
        EXPECT_FALSE(rows[2]->content().enabled);
        EXPECT_EQ(rows[5]->content().accessory, MenuRowContent::Accessory::dot);
        EXPECT_EQ(rows[6]->content().accessory, MenuRowContent::Accessory::spinner);
        EXPECT_EQ(rows[7]->content().accessory, MenuRowContent::Accessory::done);
        // With the default renderer, all three toasts are drawn.
        EXPECT_EQ(sheet.toastPictures().size(), 3);
    }

    // A toast the renderer cannot draw is left out; the others keep 4 points of margin above and below the pill.
    const auto render = [](const Toast::Style& style, double scale) -> std::optional<QImage> {
        if (!style.action && style.caption.contains(QStringLiteral("room")))
            return std::nullopt;
        return Toast::render(style, scale);
    };
    KitMenuSheet sheet(KitWords{false}, render);
    ASSERT_EQ(sheet.toastPictures().size(), 2);
    for (const KitPicture* picture : sheet.toastPictures())
        EXPECT_DOUBLE_EQ(picture->points().height(), Toast::height + 2 * OmbTokens::Space::s4);
}

TEST(KitMenuBar, ShowsTheClockAndCountInTheGalleryLanguage) {
    const QDateTime now(QDate(2026, 10, 26), QTime(9, 41));
    // The expected glyph title is derived from the same moment the bar is given, so the test does
    // not depend on the clock.
    const double clock = KitClock::afternoon(now);
    // French maps to the fr_FR locale and English to en_US; the bar reports that locale, and the
    // date text follows it.
    for (const auto& [french, locale] : {std::pair{false, "en_US"}, std::pair{true, "fr_FR"}}) {
        KitMenuBar bar(KitWords{french}, now);
        EXPECT_EQ(bar.locale(), QString::fromLatin1(locale));
        // Three status titles: an empty first item, the tower glyph's title for the clock, and the
        // count " 2".
        EXPECT_EQ(bar.titles(), (QStringList{QString(), TowerGlyph::title(clock, bar.locale()), QStringLiteral(" 2")}));
        EXPECT_EQ(bar.date(), french ? QStringLiteral("lun. 26 oct. 9:41") : QStringLiteral("Mon Oct 26 9:41 AM"));
        EXPECT_EQ(bar.height(), int(OmbTokens::Space::s24));
    }
}

// The waiting count stands in the tray's orange and bolder, as the tray draws it; the clock keeps the bar's ink.
TEST(KitMenuBar, TheCountIsOrangeAndSemiboldInBothSchemes) {
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        // A fresh bar for each scheme; setScheme is applied to the bar so that its items inherit
        // the scheme.
        KitMenuBar bar(KitWords{false}, QDateTime(QDate(2026, 10, 26), QTime(9, 41)));
        KitEnvironment::setScheme(&bar, scheme);
        bar.resize(420, bar.height());
        const QList<KitStatusItem*> items = bar.findChildren<KitStatusItem*>();
        ASSERT_EQ(items.size(), 3);
        // The expected orange comes from TowerGlyph's count title style, so the bar must match the
        // tray's own colour in each scheme.
        const QColor orange = TowerGlyph::titleColor(TowerGlyph::TitleStyle::count, scheme);
        for (KitStatusItem* item : items) {
            const bool count = item->text() == QStringLiteral(" 2");
            EXPECT_EQ(item->font().weight(), count ? QFont::DemiBold : QFont::Normal);
            EXPECT_EQ(item->textColor(), count ? orange : OmbPalette::of(scheme).text.color());
            item->resize(item->sizeHint());
            // Draws at device pixel ratio 2 onto a transparent image, so any pixel that matches
            // belongs to the item's text.
            QImage image(item->size() * 2, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(2);
            image.fill(Qt::transparent);
            item->render(&image);
            int orangePixels = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    orangePixels += image.pixelColor(x, y) == orange;
            // The count item must draw some orange, and the other items must draw none.
            EXPECT_EQ(orangePixels > 0, count) << item->text().toStdString();
        }
    }
}

TEST(KitBrandSheet, EveryTextIsDrawnWholeInBothLanguages) {
    for (const bool french : {false, true}) {
        QWidget window;
        window.setAttribute(Qt::WA_DontShowOnScreen);
        auto* frame = new QVBoxLayout(&window);
        // Zero margins give the sheet the window's full 420 pixel width.
        frame->setContentsMargins(0, 0, 0, 0);
        frame->addWidget(new KitBrandSheet(KitWords{french}));
        window.resize(420,
                      frame->hasHeightForWidth() ? frame->totalHeightForWidth(420) : frame->totalSizeHint().height());
        window.show();
        test::drainEvents();
        // cutTexts lists every text drawn shorter than it needs. describe prints them when the
        // test fails.
        const QList<test::CutText> cut = test::cutTexts(window);
        EXPECT_TRUE(cut.isEmpty()) << (french ? "fr\n" : "en\n") << test::describe(cut);
    }
}

TEST(KitBrandSheet, TypeScaleAndSwatchesFollowTheLanguageAndTheScheme) {
    QStringList lines;
    // The French type scale, rendered by typeLine, gives the name and then the size of each step.
    for (const auto& step : KitBrandSheet::typeScale(KitWords{true}))
        lines << KitBrandSheet::typeLine(step);
    EXPECT_EQ(lines, (QStringList{"Héros 24", "Accroche 20", "Lecture 15", "Étape 14", "Bouton, ligne 13", "Détail 12",
                                  "Note 11"}));
    for (const auto& step : KitBrandSheet::typeScale(KitWords{false}))
        EXPECT_EQ(step.weight, step.size >= OmbTokens::TextSize::lead ? QFont::DemiBold : QFont::Normal);

    const auto light = KitBrandSheet::swatches(OmbTokens::light);
    const auto dark = KitBrandSheet::swatches(OmbTokens::dark);
    // Swatches come as two rows of eight.
    ASSERT_EQ(light.size(), 2);
    ASSERT_EQ(light[0].size(), 8);
    ASSERT_EQ(light[1].size(), 8);
    EXPECT_EQ(dark[0][0].name, QStringLiteral("paper"));
    EXPECT_EQ(dark[0][0].color, OmbColor(0x0F0A14, 1));
    EXPECT_NE(light[0][0].color, dark[0][0].color);
    // Indices 4 to 7 of the second row must match in name and colour across both token sets.
    for (qsizetype at = 4; at < 8; ++at) {
        // The brand's own colours are the same in both appearances.
        EXPECT_EQ(light[1][at].name, dark[1][at].name);
        EXPECT_EQ(light[1][at].color, dark[1][at].color) << light[1][at].name.toStdString();
    }
    QStringList names;
    for (const auto& row : light)
        for (const auto& swatch : row)
            names << swatch.name;
    // Sixteen names in a fixed order. They are the same English names whether the sheet is French
    // or not.
    EXPECT_EQ(names, (QStringList{"paper", "card", "raised", "line", "text", "text2", "text3", "accent", "calm", "soon",
                                  "out", "waiting", "ink", "butter", "blush", "pill"}));

    // The pixel-font titles are upper-cased; the swatch names stay in English.
    KitBrandSheet french(KitWords{true});
    const QStringList shown = texts(french);
    // In the French sheet, these titles appear upper-cased.
    for (const char* title : {"OMBRIX", "PRÊT", "VOS COMPTES", "ÉTIQUETTE DE SECTION"})
        EXPECT_TRUE(shown.contains(QString::fromUtf8(title))) << title;
}

// The strip stands for the desktop panel and its tray, so its section is named after them, never the Mac's bar.
TEST(KitBrandSheet, NamesThePanelsTrayInBothLanguages) {
    for (const auto& [french, title] : {std::pair{false, "YOUR PANEL’S TRAY"},
                                        std::pair{true, "LA ZONE DE NOTIFICATION DE VOTRE TABLEAU DE BORD"}}) {
        KitBrandSheet sheet(KitWords{french});
        const QStringList shown = texts(sheet);
        EXPECT_TRUE(shown.contains(QString::fromUtf8(title))) << title;
        // No shown text, upper-cased, may contain any of the listed words.
        for (const QString& text : shown)
            for (const char* mac : {"MENU BAR", "BARRE DES MENUS", "MAC"})
                EXPECT_FALSE(text.toUpper().contains(QLatin1String(mac))) << text.toStdString();
    }
}

TEST(KitHero, IsTheHelloPageInTheGalleryLanguage) {
    for (const bool french : {false, true}) {
        KitHero hero(KitWords{french});
        // The hero starts on its first page, index 0.
        EXPECT_EQ(hero.index(), 0);
        auto* hello = hero.findChild<OnboardingHello*>();
        ASSERT_TRUE(hello);
        // The hello page's button follows the gallery language.
        EXPECT_EQ(hello->button()->text(),
                  french ? QStringLiteral("Configurer Ombrix") : QStringLiteral("Set Up Ombrix"));
    }
}

// The gallery in the other appearance and language, kept for a person to look at.
TEST(KitGallery, LooksInBothAppearancesAndLanguages) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Three combinations are rendered: French light, English dark and French dark.
    for (const auto& [french, dark] : {std::pair{true, false}, std::pair{false, true}, std::pair{true, true}}) {
        testing::internal::CaptureStdout();
        // The zero delay is passed straight to render. Its stdout is captured and dropped so that
        // render lines do not clutter the test log.
        KitGallery::render(folder.path(), french, dark, 0ms);
        testing::internal::GetCapturedStdout();
        const QString language = french ? QStringLiteral("fr") : QStringLiteral("en");
        for (const auto& entry : KitGallery::entries()) {
            const QString file = entry.name + KitGallery::suffix(dark);
            const QString target = test::outputPath(QStringLiteral("kit-gallery/%1-%2").arg(language, file));
            // The old copy is removed first, because QFile::copy does not overwrite an existing
            // file.
            QFile::remove(target);
            EXPECT_TRUE(QFile::copy(QDir(folder.path()).filePath(file), target)) << file.toStdString();
        }
    }
}

} // namespace
} // namespace ombrix
