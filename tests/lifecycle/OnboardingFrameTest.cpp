/*
 * Tests reading the onboarding frame from JSON and the gate that opens the welcome once. show and
 * watching are required booleans, answer is a string or null, and tried, when present, is an
 * object with a string agent and an optional string where; a frame without kind still decodes.
 */
#include "lifecycle/OnboardingFrame.h"

#include <gtest/gtest.h>

namespace ombrix {
namespace {

TEST(OnboardingFrame, ReadsTheFrameObject) {
    struct Case {
        const char* json;
        bool readable;
    };
    const Case cases[] = {
        {R"({"kind":"onboarding","show":true,"watching":false})", true},
        {R"({"kind":"onboarding","show":true,"watching":true,"answer":null,"tried":null})", true},
        {R"({"kind":"onboarding","show":false,"watching":true,"answer":"finished","tried":{"agent":"claude"}})", true},
        {R"({"kind":"onboarding","show":true})", false},
        {R"({"kind":"onboarding","show":"yes","watching":false})", false},
        {R"({"kind":"onboarding","show":true,"watching":false,"answer":3})", false},
        {R"({"kind":"onboarding","show":true,"watching":false,"tried":{"where":"ombrix"}})", false},
        {R"({"kind":"onboarding","show":true,"watching":false,"tried":{"agent":"codex","where":7}})", false},
        {R"({"kind":"onboarding","show":true,"watching":false,"tried":"claude"})", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(codec::decode<OnboardingFrame>(c.json).has_value(), c.readable) << c.json;

    const auto frame = codec::decode<OnboardingFrame>(
        R"({"show":false,"watching":true,"answer":"finished","tried":{"agent":"claude","where":"ombrix"}})");
    // Fields in order: answer, show, watching, tried.
    const OnboardingFrame expected{"finished", false, true, OnboardingFrame::Tried{"claude", "ombrix"}};
    EXPECT_EQ(frame, expected);
    EXPECT_FALSE(codec::decode<OnboardingFrame>(R"({"show":true,"watching":false,"tried":{"agent":"x"}})")
                     ->tried->where.has_value());
}

// opens() is true only for the first frame with show set; quiet frames before it leave the gate
// shut and frames after it are refused.
TEST(OnboardingGate, OpensForTheFirstShowingFrameOnly) {
    const OnboardingFrame quiet{std::nullopt, false, false, std::nullopt};
    const OnboardingFrame showing{std::nullopt, true, false, std::nullopt};
    OnboardingGate gate;
    EXPECT_FALSE(gate.opens(quiet));
    EXPECT_FALSE(gate.opened);
    EXPECT_TRUE(gate.opens(showing));
    EXPECT_TRUE(gate.opened);
    EXPECT_FALSE(gate.opens(showing));
    EXPECT_FALSE(gate.opens(quiet));
}

} // namespace
} // namespace ombrix
