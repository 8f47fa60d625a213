#include "platform/SwayWorkAreas.h"

#include "platform/PlayedSway.h"
#include "support/TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

namespace ombrix {
namespace {

using namespace std::chrono_literals;

QByteArray fixture() {
    QFile file(test::fixturePath(QStringLiteral("sway-workspaces.json")));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// sway 1.7's answer with two outputs, a bar on each, and a workspace that is not on show.
TEST(SwayWorkAreas, ReadsTheWorkspacesOnShow) {
    const QByteArray answer = fixture();
    ASSERT_FALSE(answer.isEmpty());
    const std::optional<QList<QRectF>> areas = SwayWorkAreas::read(answer.toStdString());
    ASSERT_TRUE(areas);
    EXPECT_EQ(*areas, QList<QRectF>({QRectF(2304, 23, 1280, 697), QRectF(1280, 23, 1024, 745)}));

    for (const char* broken : {"", "{}", "[{\"visible\": true}]", "[1, 2]", "[{\"visible\": true, \"rect\": {"})
        EXPECT_FALSE(SwayWorkAreas::read(broken)) << broken;
    EXPECT_EQ(SwayWorkAreas::read("[]"), QList<QRectF>());
}

TEST(SwayWorkAreas, AsksSwayAndKeepsTheLastAnswerItCouldRead) {
    test::PlayedSway sway;
    SwayWorkAreas areas(sway.path(), 300ms);
    int changed = 0;
    QObject::connect(&areas, &SwayWorkAreas::changed, [&] { ++changed; });
    const QRectF laptop(2304, 0, 1280, 720);
    // Asks again as soon as the question before has ended, until an answer changes the areas.
    const auto askedUntilChanged = [&] {
        return test::spinUntil(
            [&] {
                areas.refresh();
                return changed > 0;
            },
            5s);
    };

    sway.answerWith(fixture());
    areas.refresh();
    ASSERT_TRUE(test::spinUntil([&] { return changed == 1; }, 5s));
    // The question as sway reads it: GET_WORKSPACES, no payload.
    const quint32 question[] = {0, 1};
    EXPECT_EQ(sway.takeAsked(), QByteArray("i3-ipc") + QByteArray(reinterpret_cast<const char*>(question), 8));
    EXPECT_EQ(areas.availableIn(laptop), QRectF(2304, 23, 1280, 697));
    EXPECT_EQ(areas.availableIn(QRectF(1280, 0, 1024, 768)), QRectF(1280, 23, 1024, 745));
    EXPECT_EQ(areas.availableIn(QRectF(0, 0, 1280, 800)), std::nullopt) << "an output sway did not name";

    // Answers that cannot be taken, and none at all: each question ends (the silent one at its deadline), the areas
    // stay as they were, and the next question is answered.
    const QByteArray moved = R"([{"visible": true, "rect": {"x": 2304, "y": 0, "width": 1280, "height": 690}}])";
    const struct {
        const char* why;
        std::function<void()> play;
    } failures[] = {
        {"longer than any answer may be", [&] { sway.answerWith(fixture(), SwayIpc::kAnswerAtMost + 1); }},
        {"not JSON", [&] { sway.answerWith("not json"); }},
        {"no answer", [&] { sway.staySilent(); }},
    };
    for (const auto& failure : failures) {
        SCOPED_TRACE(failure.why);
        changed = 0;
        failure.play();
        areas.refresh();
        ASSERT_TRUE(test::spinUntil([&] { return !sway.takeAsked().isEmpty(); }, 5s));
        sway.answerWith(moved);
        ASSERT_TRUE(askedUntilChanged());
        EXPECT_EQ(changed, 1) << "the failed answer changed the areas";
        EXPECT_EQ(areas.availableIn(laptop), QRectF(2304, 0, 1280, 690));
        // As it was, for the next case.
        sway.answerWith(fixture());
        areas.refresh();
        ASSERT_TRUE(test::spinUntil([&] { return changed == 2; }, 5s));
        sway.takeAsked();
    }

    // The same answer again changes nothing.
    changed = 0;
    sway.answerWith(fixture());
    areas.refresh();
    ASSERT_TRUE(test::spinUntil([&] { return !sway.takeAsked().isEmpty(); }, 5s));
    areas.refresh();
    sway.answerWith(moved);
    ASSERT_TRUE(askedUntilChanged());
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(areas.availableIn(laptop), QRectF(2304, 0, 1280, 690));
}

TEST(SwayWorkAreas, KnowsNoAreaWithoutSway) {
    SwayWorkAreas areas{QString()};
    areas.refresh();
    EXPECT_TRUE(areas.areas().isEmpty());
    SwayWorkAreas gone(QStringLiteral("/nonexistent/sway-ipc.sock"), 300ms);
    gone.refresh();
    test::spinUntil([] { return false; }, 50ms);
    EXPECT_EQ(gone.availableIn(QRectF(0, 0, 1280, 800)), std::nullopt);
}

} // namespace
} // namespace ombrix
