/*
 * Renders each onboarding page in many states to 2× images, both colour schemes and both locales,
 * saving each as a PNG and checking that it has the expected size, paper in the corner and some
 * ink. Each shot builds a fresh rig whose store page is edited for the locale and the shot, then a
 * model at the shot's step, service, daemon and session state, with an optional frozen clock. A
 * second test renders the finale page at several frozen times and counts ink in the band above the
 * icon to see when the confetti shows.
 */
#include "lifecycle/ui/OnboardingView.h"

#include "design/OmbPalette.h"
#include "design/ui/KitEnvironment.h"
#include "lifecycle/OnboardingRig.h"
#include "lifecycle/ui/OnboardingDone.h"

#include <QCoreApplication>
#include <QImage>

#include <gtest/gtest.h>

namespace ombrix {
namespace {

using Step = OnboardingModel::Step;
using Daemon = OnboardingModel::Daemon;
using test::OnboardingRig;

const ServiceFrame kOff{false, false, std::nullopt, true};
const ServiceFrame kOn{true, true, "on", false};

// The scheme and reduce-motion flags are set before show so the first layout already uses them;
// processEvents lets pending layout run before the render.
QImage render(OnboardingModel& model, ColorScheme scheme, bool reduce, const QString& name) {
    OnboardingView view(&model);
    view.setAttribute(Qt::WA_DontShowOnScreen);
    KitEnvironment::setScheme(&view, scheme);
    KitEnvironment::setReduceMotion(&view, reduce);
    view.show();
    QCoreApplication::processEvents();
    // Twice the widget size with a device pixel ratio of 2, so a 460 × 560 view becomes the 920 ×
    // 1120 image checked below.
    QImage image(view.size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::transparent);
    view.render(&image);
    // Files land at onboarding/<name>-light.png or -dark.png, so every shot name must be unique
    // per locale.
    image.save(test::outputPath(
        QStringLiteral("onboarding/%1-%2.png")
            .arg(name, scheme == ColorScheme::dark ? QStringLiteral("dark") : QStringLiteral("light"))));
    return image;
}

// Share of the image's sampled pixels that are not the paper colour.
double inked(const QImage& image, const QColor& paper) {
    int inked = 0;
    int all = 0;
    // Every fourth pixel each way is sampled, and each sample counts toward the total.
    for (int y = 0; y < image.height(); y += 4)
        for (int x = 0; x < image.width(); x += 4, ++all)
            inked += image.pixelColor(x, y) != paper;
    return double(inked) / all;
}

// One screenshot case: the model's starting state, a frozen time for the animations, an edit to
// the store's page and whether motion is reduced.
struct Shot {
    QString name;
    Step step;
    Daemon daemon;
    ServiceFrame service;
    std::optional<OnboardingFrame::Tried> tried;
    bool silent;
    std::optional<double> frozen;
    std::function<void(AccountsPageState&)> page;
    bool reduce = false;
};

TEST(OnboardingRender, EveryPageInBothAppearancesAndLanguages) {
    // Removes the command-line wrapper, so the ready page still has that step to do.
    const auto absent = [](AccountsPageState& page) { page.cli = CliWrapperView{"absent", "~/.local/bin/ombrix"}; };
    const auto empty = [](AccountsPageState& page) {
        page.cli = CliWrapperView{"absent", "~/.local/bin/ombrix"};
        // Also clears the account rows, for the no-accounts state of the ready page.
        page.view.rows.clear();
    };
    const auto own = [](AccountsPageState&) {};
    // A long multi-line failure text checks how the failure wraps on the ready page.
    const QString longFailure = QStringLiteral("\nBootstrap failed: 5: Input/output error while the user service "
                                               "manager refused the unit for me@example.org because it was masked\n"
                                               "second line");
    const QList<Shot> shots = {
        {"onboarding-hello", Step::hello, Daemon::idle(), kOff, std::nullopt, false, std::nullopt, absent},
        {"onboarding-ready", Step::ready, Daemon::idle(), kOff, std::nullopt, false, std::nullopt, absent},
        {"onboarding-ready-starting", Step::ready, Daemon::starting(), kOff, std::nullopt, false, std::nullopt, absent},
        {"onboarding-ready-failed", Step::ready, Daemon::failed("Bootstrap failed: 5: Input/output error"), kOff,
         std::nullopt, false, std::nullopt, absent},
        {"onboarding-ready-failed-long", Step::ready, Daemon::failed(longFailure), kOff, std::nullopt, false,
         std::nullopt, absent},
        {"onboarding-ready-empty", Step::ready, Daemon::idle(), kOff, std::nullopt, false, std::nullopt, empty},
        {"onboarding-ready-done", Step::ready, Daemon::started(), kOn, std::nullopt, false, std::nullopt, own},
        {"onboarding-try", Step::tryIt, Daemon::idle(), kOn, std::nullopt, false, std::nullopt, own},
        {"onboarding-try-hint", Step::tryIt, Daemon::idle(), kOn, std::nullopt, true, std::nullopt, own},
        {"onboarding-try-seen", Step::tryIt, Daemon::idle(), kOn, OnboardingFrame::Tried{"claude", "ombrix"}, false,
         std::nullopt, own},
        {"onboarding-done-burst", Step::done, Daemon::idle(), kOn, std::nullopt, false, 0.35, own},
        {"onboarding-done", Step::done, Daemon::idle(), kOn, std::nullopt, false, 10.0, own},
        {"onboarding-done-burst-reduced", Step::done, Daemon::idle(), kOn, std::nullopt, false, 0.35, own, true},
        {"onboarding-try-seen-reduced", Step::tryIt, Daemon::idle(), kOn, OnboardingFrame::Tried{"codex", ""}, false,
         std::nullopt, own, true},
    };
    // 2 locales × 2 schemes × 14 shots, 56 renders in all.
    for (const QString& locale : {QStringLiteral("en-US"), QStringLiteral("fr-FR")}) {
        for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
            for (const Shot& shot : shots) {
                // A fresh rig per shot keeps one shot's store state and recorded lines out of the
                // next.
                OnboardingRig rig;
                rig.rig.store->setState(test::fixturePage([&](AccountsPageState& page) {
                    page.locale = locale;
                    // The locale is set first, then the shot's own edit runs on top of it.
                    shot.page(page);
                }));
                auto model = rig.make(shot.step, false, shot.service, shot.daemon, shot.tried, shot.silent);
                // A frozen 0.35 s shows the finale mid-burst, while 10.0 s is long after the
                // confetti has ended.
                model->frozen = shot.frozen;
                // French shots get a -fr suffix; English ones keep the bare name.
                const QString name = shot.name + (locale.startsWith("fr") ? "-fr" : "");
                const QImage image = render(*model, scheme, shot.reduce, name);
                ASSERT_EQ(image.size(), QSize(920, 1120)) << name.toStdString();
                const QColor paper = OmbPalette::of(scheme).paper.color();
                // The corner pixel at (2, 2) must be the scheme's paper, i.e. the page background
                // fills to the edge.
                EXPECT_EQ(image.pixelColor(2, 2), paper) << name.toStdString();
                // More than 2% of samples must differ from paper, so no page renders blank.
                EXPECT_GT(inked(image, paper), 0.02) << name.toStdString();
            }
        }
    }
}

TEST(OnboardingRender, TheBurstShowsOnlyWithinItsTimeAndNotUnderReducedMotion) {
    OnboardingRig rig;
    // Each probe builds a new model on the shared rig, renders it and overwrites the same
    // burst-probe file.
    const auto inkAt = [&](std::optional<double> frozen, bool reduce) {
        auto model = rig.make(Step::done, false, kOn);
        model->frozen = frozen;
        const QImage image = render(*model, ColorScheme::light, reduce, QStringLiteral("burst-probe"));
        // The band above the icon, where only confetti can be.
        return inked(image.copy(0, 0, image.width(), 160), OmbPalette::of(ColorScheme::light).paper.color());
    };
    // 0.5 s is inside the burst, so the top band carries ink.
    EXPECT_GT(inkAt(0.5, false), 0.001);
    // 2.6 s is the end of the confetti's life, and -0.1 s comes before it; neither leaves ink.
    EXPECT_EQ(inkAt(2.6, false), 0);
    EXPECT_EQ(inkAt(-0.1, false), 0);
    // Under reduced motion no confetti is drawn even while its time runs.
    EXPECT_EQ(inkAt(0.5, true), 0);
}

} // namespace
} // namespace ombrix
