/*
 * Exercises the kit's small widgets by sampling their timing and geometry functions at chosen
 * clock values instead of waiting for real frames. CandyBar, StepRow, PillButton and
 * NativePressStyle each take a time in seconds (shuttleAt, markAt, presentationAt, lookAt), so
 * each check reads the widget's clock right after a state change and samples at offsets from it.
 * Reduced motion and colour scheme are set per widget through KitEnvironment before sampling.
 * Mouse input goes through sendEvent, so every state change has happened by the next line.
 */
#include "design/OmbTokens.h"
#include "design/ui/CandyBar.h"
#include "design/ui/GuideCard.h"
#include "design/ui/Keycap.h"
#include "design/ui/KitEnvironment.h"
#include "design/ui/NativePressStyle.h"
#include "design/ui/NativeSection.h"
#include "design/ui/PillButton.h"
#include "design/ui/StepRow.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

#include <gtest/gtest.h>

namespace ombrix {
namespace {

// Synthesises one mouse event and delivers it synchronously. A release reports no held buttons
// because the button has just come up; a press reports the button as held. A move passes
// Qt::NoButton.
void sendMouse(QWidget* widget, QEvent::Type type, Qt::MouseButton button, QPoint at) {
    QMouseEvent event(type, at, widget->mapToGlobal(at), button,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : button, {});
    QCoreApplication::sendEvent(widget, &event);
}

// With a phase set, the shuttle is 84 of 300 points wide and its left edge is phase × (300 − 84):
// phase 0.5 gives 108, phase 1 gives 216. Under reduced motion it spans all 300 points, and
// opacity, not position, shows the phase.
TEST(CandyBar, ShuttleStandsWherePhaseSaysAndBreathesUnderReducedMotion) {
    CandyBar bar(std::nullopt, 0.0);
    bar.resize(300, 6);
    const struct {
        std::optional<double> phase;
        bool reduce;
        qreal left;
        qreal width;
        double opacity;
    } cases[] = {{0.0, false, 0, 84, 1},
                 {1.0, false, 216, 84, 1},
                 {0.5, false, 108, 84, 1},
                 {0.0, true, 0, 300, 0.35},
                 {1.0, true, 0, 300, 1}};
    for (const auto& c : cases) {
        bar.setPhase(c.phase);
        KitEnvironment::setReduceMotion(&bar, c.reduce);
        // Sampling at three distant times shows a set phase, not the clock, decides the shuttle.
        for (const double seconds : {0.0, 1.3, 40.0}) {
            const CandyBar::Shuttle shuttle = bar.shuttleAt(seconds);
            EXPECT_DOUBLE_EQ(shuttle.left, c.left);
            EXPECT_DOUBLE_EQ(shuttle.width, c.width);
            EXPECT_DOUBLE_EQ(shuttle.opacity, c.opacity);
        }
    }
    // Without a phase the shuttle follows the clock: at t = 0 its left edge is at 0.36 W.
    bar.setPhase(std::nullopt);
    KitEnvironment::setReduceMotion(&bar, false);
    // 0.36 × 300 = 108.
    EXPECT_NEAR(bar.shuttleAt(0).left, 0.36 * 300, 1e-9);
    // Under reduced motion it never moves sideways.
    KitEnvironment::setReduceMotion(&bar, true);
    for (const double seconds : {0.0, 0.7, 2.1, 5.0}) {
        EXPECT_EQ(bar.shuttleAt(seconds).left, 0);
        EXPECT_GE(bar.shuttleAt(seconds).opacity, 0.35);
        EXPECT_LE(bar.shuttleAt(seconds).opacity, 1.0);
    }
    EXPECT_EQ(CandyBar::height, 6);
    // One percent of 300 is 3 points, yet 6 is expected, the bar's height: a tiny share still
    // fills at least one height.
    EXPECT_EQ(CandyBar::filled(0.01, 300), 6);
}

// The bar built with 0.5 as its second argument must not animate though it has no phase; the
// default bar animates only while shown.
TEST(CandyBar, RedrawsOnEveryFrameOnlyWhileIndeterminateShownAndNotHeld) {
    CandyBar held(std::nullopt, 0.5);
    CandyBar moving;
    CandyBar determinate(0.4);
    for (CandyBar* bar : {&held, &moving, &determinate}) {
        // Lets show() mark the bars visible without putting a window on screen, so animating() can
        // react to visibility.
        bar->setAttribute(Qt::WA_DontShowOnScreen);
        bar->show();
    }
    EXPECT_FALSE(held.animating());
    EXPECT_TRUE(moving.animating());
    EXPECT_FALSE(determinate.animating());
    moving.hide();
    EXPECT_FALSE(moving.animating());
    // The determinate bar announces its share as a whole percentage.
    EXPECT_EQ(determinate.accessibleName(), QStringLiteral("40%"));
}

TEST(StepRow, StatusDecidesWhatStandsAtTheEnd) {
    using Status = StepRow::Status;
    const struct {
        const char* name;
        Status status;
        bool next;
        std::optional<QString> button;
        bool spinner, check, pill, prominent, returnTriggers;
    } cases[] = {
        {"failed next with a button", Status::failed, true, QStringLiteral("Try again"), false, false, true, true,
         true},
        {"todo not next", Status::todo, false, QStringLiteral("Install"), false, false, true, false, false},
        {"todo without a button", Status::todo, true, std::nullopt, false, false, false, true, false},
        {"working", Status::working, true, QStringLiteral("Install"), true, false, false, true, false},
        {"done", Status::done, true, QStringLiteral("Install"), false, true, false, true, false},
    };
    for (const auto& c : cases) {
        int runs = 0;
        // A fresh row and counter per case, so a shown pill must run its action exactly once.
        StepRow row(QStringLiteral("terminal"), QStringLiteral("Install"), QStringLiteral("Why"), c.status, c.next,
                    c.button, [&] { ++runs; });
        EXPECT_EQ(row.spinnerShown(), c.spinner) << c.name;
        EXPECT_EQ(row.checkShown(), c.check) << c.name;
        EXPECT_EQ(!row.pill()->isHidden(), c.pill) << c.name;
        EXPECT_EQ(row.pill()->prominent(), c.prominent) << c.name;
        EXPECT_EQ(row.returnTriggers(), c.returnTriggers) << c.name;
        if (c.pill) {
            row.pill()->click();
            EXPECT_EQ(runs, 1) << c.name;
        }
    }
}

TEST(StepRow, FailedReasonTakesTheOutColourAndDoneScalesInFromAThird) {
    using Status = StepRow::Status;
    // The row is parented to a window carrying the scheme, so colours come from the window.
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        QWidget window;
        KitEnvironment::setScheme(&window, scheme);
        auto* row = new StepRow(QStringLiteral("wifi"), QStringLiteral("Link"), QStringLiteral("No answer"),
                                Status::failed, true, QStringLiteral("Try again"), {}, &window);
        row->grab(); // paints, taking the window's colours
        // Takes the second QLabel child as the reason line, which relies on the order StepRow
        // creates its labels.
        const QLabel* why = row->findChildren<QLabel*>().at(1);
        EXPECT_EQ(why->palette().color(QPalette::WindowText), OmbPalette::of(scheme).out.color());
        row->setStatus(Status::todo);
        row->grab();
        // Once the row no longer fails, the reason returns to the secondary text colour.
        EXPECT_EQ(why->palette().color(QPalette::WindowText), OmbPalette::of(scheme).text2.color());
    }

    StepRow row(QStringLiteral("clock"), QStringLiteral("Read"), QStringLiteral("Soon"), Status::working, false,
                std::nullopt, {});
    row.setStatus(Status::done);
    // Sampling is relative to the clock read just after the change: scale starts near a third and
    // settles at 1 within 5 seconds.
    const double start = row.clock();
    EXPECT_NEAR(row.markAt(start).scale, 0.3, 0.02);
    EXPECT_NEAR(row.markAt(start + 5).scale, 1, 1e-9);
    EXPECT_EQ(row.markAt(start + 5).opacity, 1);

    // Leaving, the mark shrinks and fades before it goes.
    row.setStatus(Status::todo);
    EXPECT_TRUE(row.checkShown());
    const double leaving = row.clock();
    // Half a second into leaving, the mark is already nearly transparent.
    EXPECT_LT(row.markAt(leaving + 0.5).opacity, 0.2);
    // Removal is driven by real time, so the event loop is spun for up to 3 seconds until the
    // check is gone.
    EXPECT_TRUE(test::spinUntil([&] { return !row.checkShown(); }, std::chrono::seconds(3)));

    StepRow reduced(QStringLiteral("clock"), QStringLiteral("Read"), QStringLiteral("Soon"), Status::working, false,
                    std::nullopt, {});
    KitEnvironment::setReduceMotion(&reduced, true);
    reduced.setStatus(Status::done);
    const double at = reduced.clock();
    // Reduced motion keeps scale at 1 and animates only opacity, which is full after
    // OmbTokens::Motion::reduced seconds.
    EXPECT_EQ(reduced.markAt(at).scale, 1) << "no scaling under reduced motion";
    EXPECT_LT(reduced.markAt(at).opacity, 0.1);
    EXPECT_EQ(reduced.markAt(at + OmbTokens::Motion::reduced).opacity, 1);
}

TEST(PillButton, HoverFadesInPressDipsAndTheCapsuleTakesTheClick) {
    int runs = 0;
    PillButton pill(QStringLiteral("Continue"), true, [&] { ++runs; });
    pill.resize(pill.sizeHint());
    const QRectF capsule = pill.capsule();
    const QPoint middle = capsule.center().toPoint();

    // Read before the move: a loaded machine may take long between the event and a later reading.
    const double now = pill.clock();
    sendMouse(&pill, QEvent::MouseMove, Qt::NoButton, middle);
    ASSERT_TRUE(pill.hovered());
    // Sampled at the clock read before the move, the hover level has barely begun; after
    // Motion::hover it is full.
    EXPECT_LT(pill.presentationAt(now).hover, 0.2);
    EXPECT_EQ(pill.presentationAt(pill.clock() + OmbTokens::Motion::hover).hover, 1);

    sendMouse(&pill, QEvent::MouseButtonPress, Qt::LeftButton, middle);
    const double pressed = pill.clock();
    // Once pressDuration has passed the capsule has shrunk to 0.97.
    EXPECT_NEAR(pill.presentationAt(pressed + OmbTokens::Motion::pressDuration).scale, 0.97, 1e-9);
    sendMouse(&pill, QEvent::MouseButtonRelease, Qt::LeftButton, middle);
    // A release inside the capsule runs the action once.
    EXPECT_EQ(runs, 1);
    EXPECT_NEAR(pill.presentationAt(pill.clock() + 5).scale, 1, 1e-9);

    // The capsule's corners are not the button.
    const QPoint corner = capsule.topLeft().toPoint() + QPoint(1, 1);
    sendMouse(&pill, QEvent::MouseButtonPress, Qt::LeftButton, corner);
    sendMouse(&pill, QEvent::MouseButtonRelease, Qt::LeftButton, corner);
    EXPECT_EQ(runs, 1);

    // Under reduced motion a press does not scale.
    KitEnvironment::setReduceMotion(&pill, true);
    sendMouse(&pill, QEvent::MouseButtonPress, Qt::LeftButton, middle);
    // Reduced motion: 0.04 s after a press the scale is still exactly 1.
    EXPECT_EQ(pill.presentationAt(pill.clock() + 0.04).scale, 1);
    sendMouse(&pill, QEvent::MouseButtonRelease, Qt::LeftButton, middle);
}

TEST(KitWidgets, KeycapSectionCardAndPressStyle) {
    const Keycap narrow(QStringLiteral("i"));
    // 28 points: the 12-point minimum for the text plus 16.
    EXPECT_EQ(narrow.sizeHint().width(), 12 + 16) << "one narrow character is still 12 points wide";
    Keycap wide(QStringLiteral("Return"));
    EXPECT_GT(wide.sizeHint().width(), 28);
    wide.setListening(true);
    EXPECT_TRUE(wide.listening());

    const NativeSection bare(QStringLiteral("Sessions"));
    EXPECT_TRUE(bare.detailLabel()->isHidden());
    EXPECT_EQ(bare.titleLabel()->font().pixelSize(), 15);
    EXPECT_NEAR(bare.titleLabel()->font().letterSpacing(), -0.2, 1.0 / 64) << "kept in 64ths of a point";

    GuideCard card(QStringLiteral("Drag Ombrix here"), QStringLiteral("Drop it in the list"));
    EXPECT_EQ(card.size(), QSize(340, 86));
    EXPECT_EQ(card.icon()->toolTip(), QStringLiteral("Drag Ombrix here"));
    card.setDrag(QStringLiteral("Drag me"));
    EXPECT_EQ(card.iconHelp(), QStringLiteral("Drag me"));

    QPushButton button(QStringLiteral("Go"));
    // The style is parented to the button, so it is deleted with it.
    auto* style = new NativePressStyle(&button);
    button.setDown(true);
    // QAbstractButton::setDown emits no signals, so pressed and released are emitted by hand to
    // reach the style.
    emit button.pressed();
    const double at = style->clock();
    // Two seconds after the press the look has settled at 0.65 opacity and 0.992 scale.
    EXPECT_NEAR(style->lookAt(at + 2).opacity, 0.65, 1e-6);
    EXPECT_NEAR(style->lookAt(at + 2).scale, 0.992, 1e-6);
    button.setDown(false);
    emit button.released();
    // After the release opacity settles back at 1.
    EXPECT_NEAR(style->lookAt(style->clock() + 2).opacity, 1, 1e-6);
}

} // namespace
} // namespace ombrix
