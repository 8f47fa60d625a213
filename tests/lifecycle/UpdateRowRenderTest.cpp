/*
 * Drives the update controller through six scripted outcomes in each language and appearance, then
 * draws every row state it reports as one stacked picture per combination. Each script gets a
 * fresh DesktopUpdates with fake hooks and operations; it is checked and then spun until idle, and
 * its states are collected in order. Each state is then drawn by an UpdateRow at one shared width
 * and checked to fit its title. The grabs are painted top to bottom onto a sheet saved under the
 * test output path.
 */
#include "lifecycle/DesktopUpdates.h"

#include "design/MenuRowLayout.h"
#include "design/OmbPalette.h"
#include "design/ui/KitEnvironment.h"
#include "support/ManualAccountsClock.h"
#include "support/TestSupport.h"
#include "tower/ui/UpdateRow.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace ombrix {
namespace {

// Every state the controller gives the update row, drawn by the row itself, stacked in one picture per language and
// appearance (test-output/lifecycle/update-row-<lang>-<scheme>.png).
TEST(UpdateRowRender, EveryStateInBothLanguagesAndAppearances) {
    for (const bool french : {false, true}) {
        for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
            // One scripted run: what operations.latest reports, whether canReplace succeeds, what
            // install returns as its failure, what the restart hook answers, and the flag passed
            // to check.
            struct Script {
                std::optional<QString> latest;
                bool replaceable = true;
                std::optional<QString> failure;
                bool restarts = true;
                bool asked = true;
            };
            QList<UpdateRowState> states;
            QStringList titles;
            // With 1.2 running, the cases are: no latest version, a latest equal to the running
            // one, 1.4.0 checked with false, a bundle that cannot be replaced, an install failing
            // with "unzip", and a restart hook returning false.
            const Script scripts[] = {
                {std::nullopt, true, std::nullopt, true, true}, {"1.2", true, std::nullopt, true, true},
                {"1.4.0", true, std::nullopt, true, false},     {"1.4.0", false, std::nullopt, true, true},
                {"1.4.0", true, "unzip", true, true},           {"1.4.0", true, std::nullopt, false, true},
            };
            for (const Script& script : scripts) {
                DesktopUpdates::Hooks hooks;
                hooks.french = [french] { return french; };
                hooks.restart = [restarts = script.restarts] { return restarts; };
                hooks.canInstall = [] { return true; };
                DesktopUpdates::Operations operations;
                operations.latest = [latest = script.latest] { return latest; };
                operations.canReplace = [replaceable = script.replaceable](const QString&) { return replaceable; };
                operations.install = [failure = script.failure](const QString&, const QString&) { return failure; };
                operations.running = [] { return QStringLiteral("1.2"); };
                operations.bundle = [] { return QStringLiteral("/opt/Ombrix"); };
                operations.isOn = [] { return false; };
                DesktopUpdates updates(hooks, operations, std::make_shared<test::ManualAccountsClock>());
                // The starting state is taken only from the first controller, so it appears once
                // on the sheet.
                if (states.isEmpty())
                    states << updates.state();
                updates.check(script.asked);
                // The state right after check is kept only when no equal state is listed yet,
                // while the settled state below is always appended.
                if (!states.contains(updates.state()))
                    states << updates.state();
                // The test stops here unless busy() turns false, so no half-finished run is drawn.
                ASSERT_TRUE(test::spinUntil([&] { return !updates.busy(); }));
                states << updates.state();
                // Overwritten on every pass, so the shared width comes from the last controller's
                // titles.
                titles = updates.titles();
            }
            // A busy state is appended directly with its own text, so the sheet shows one whatever
            // the runs captured.
            states << UpdateRowState::busyWith(french ? QStringLiteral("Mise à jour vers Ombrix 1.4.0…")
                                                      : QStringLiteral("Updating to Ombrix 1.4.0…"));

            // Every row is built at this one width so the stacked rows line up.
            const qreal width = MenuRowLayout::width(titles, {}, true);
            QList<QImage> rows;
            for (const UpdateRowState& state : states) {
                UpdateRow row(state, width);
                // The menu's palette, as the tower menu view gives its rows.
                const OmbPalette tokens = OmbPalette::of(scheme);
                QPalette palette = row.palette();
                // Same colour as the sheet fill below, so rows blend into the sheet.
                palette.setColor(QPalette::Window, scheme == ColorScheme::dark ? QColor(0x2A2630) : QColor(0xF6F4F2));
                QColor faint = tokens.text.color();
                // Disabled text is the normal text colour at 35% opacity.
                faint.setAlphaF(0.35f);
                for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
                    palette.setColor(role, tokens.text.color());
                    palette.setColor(QPalette::Disabled, role, faint);
                }
                row.setPalette(palette);
                KitEnvironment::setScheme(&row, scheme);
                row.setAutoFillBackground(true);
                row.adjustSize();
                // Fails and prints the title when it is wider than its laid-out row.
                EXPECT_LE(row.fontMetrics().horizontalAdvance(state.title), row.rect().width())
                    << state.title.toStdString();
                rows << row.grab().toImage();
            }
            // The sheet is as tall as all grabs together and as wide as the widest one.
            int height = 0;
            int widest = 0;
            for (const QImage& image : rows) {
                height += image.height();
                widest = std::max(widest, image.width());
            }
            QImage sheet(widest, height, QImage::Format_ARGB32_Premultiplied);
            // rows cannot be empty, because the busy state is always appended; the sheet takes the
            // first grab's pixel ratio.
            sheet.setDevicePixelRatio(rows.first().devicePixelRatio());
            sheet.fill(scheme == ColorScheme::dark ? QColor(0x2A2630) : QColor(0xF6F4F2));
            QPainter painter(&sheet);
            int y = 0;
            for (const QImage& image : rows) {
                painter.drawImage(QPoint(0, y), image);
                y += image.height();
            }
            // Painting is finished before the sheet is saved.
            painter.end();
            const QString name = QStringLiteral("lifecycle/update-row-%1-%2.png")
                                     .arg(french ? "fr" : "en", scheme == ColorScheme::dark ? "dark" : "light");
            EXPECT_TRUE(sheet.save(test::outputPath(name))) << name.toStdString();
        }
    }
}

} // namespace
} // namespace ombrix
