/*
 * Renders the activity view for every frame situation in both languages and both colour schemes.
 * Each picture is saved for a person to compare, and each render checks the laid-out height and
 * the paper colour in a corner. A second part renders a hovered session row. It then makes the
 * store busy with a slow, failing refresh, to show that the stop button stays disabled until the
 * answer's delay has passed.
 */
#include "ActivityRender.h"

#include "design/OmbTokens.h"
#include "design/ui/PillButton.h"
#include "watch/ui/ActivityBlocks.h"
#include "watch/ui/SessionRow.h"

#include <QEnterEvent>

#include <gtest/gtest.h>

namespace ombrix {
namespace {

using namespace std::chrono_literals;

// A named way to build the frame a view starts from, where nullopt means no frame at all. The name
// becomes the first part of each saved file name.
struct Situation {
    const char* name;
    std::function<std::optional<AgentsFrame>()> frame;
};

// A running frame marked as not read, so the view shows its note instead of project cards.
std::optional<AgentsFrame> unreadable() {
    AgentsFrame frame = test::busyFrame();
    frame.read = false;
    return frame;
}

const Situation kSituations[] = {
    {"no-frame", [] { return std::nullopt; }},
    {"unreadable", unreadable},
    {"idle-two-leftovers", [] { return std::optional(test::idleFrame()); }},
    {"running", [] { return std::optional(test::busyFrame()); }},
};

// Every situation in both schemes and both languages: the view takes its content's full height and keeps its
// minimum width; the pictures are left for a person to compare.
TEST(ActivityRender, EverySituationInBothSchemesAndLanguages) {
    for (const Situation& situation : kSituations) {
        for (const auto& [locale, language] : {std::pair{"en_US", "en"}, std::pair{"fr_FR", "fr"}}) {
            for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
                // A fresh rig and view for each combination, so one language or scheme cannot
                // carry over into the next render.
                test::ViewRig rig(situation.frame(), locale);
                ActivityView view(rig.model.get(), false);
                test::layOut(view, scheme);
                const QString name = QStringLiteral("%1-%2-%3")
                                         .arg(situation.name, language, scheme == ColorScheme::dark ? "dark" : "light");
                const QImage image = test::picture(view, name);
                EXPECT_FALSE(image.isNull()) << name.toStdString();
                EXPECT_GE(view.height(), view.minimumSizeHint().height()) << name.toStdString();
                EXPECT_EQ(view.height(), view.heightForWidth(view.width())) << name.toStdString();
                // The paper fills the corner in the scheme's colour.
                const OmbPalette palette = OmbPalette::of(scheme);
                // The image is at device pixel ratio 2, so pixel (2,2) is the view's logical
                // (1,1), just inside the corner.
                EXPECT_EQ(image.pixelColor(2, 2).rgb(), palette.paper.color().rgb()) << name.toStdString();
            }
        }
    }

    // A hovered row and a busy store.
    test::ViewRig rig(test::busyFrame());
    ActivityView view(rig.model.get(), false);
    test::layOut(view, ColorScheme::light);
    // The second row of the second card, which in the busy frame is a nested session.
    SessionRow* row = view.cards()[1]->rows()[1];
    QEnterEvent enter(QPointF(20, 10), QPointF(20, 10), QPointF(20, 10));
    QCoreApplication::sendEvent(row, &enter);
    ASSERT_TRUE(row->hovered());
    test::picture(view, "running-hovered-en-light");

    rig.store.rig.attachWith(test::fixturePage([](AccountsPageState& page) { page.locale = "en_US"; }));
    // The transport answers the refresh with a 500 after 50 ms. The store stays busy until 60 ms
    // of answer time have passed, and the stop button is re-enabled only after that.
    rig.store.rig.transport->answer(500, R"({"error":"slow"})", 50ms);
    std::optional<bool> ended;
    test::keep(rig.store.rig.store->refresh(), &ended);
    ASSERT_TRUE(rig.store.rig.store->busy());
    EXPECT_FALSE(view.stop()->isEnabled());
    test::picture(view, "running-busy-en-light");
    rig.store.rig.passAnswerTime(60ms);
    EXPECT_TRUE(view.stop()->isEnabled());
}

} // namespace
} // namespace ombrix
