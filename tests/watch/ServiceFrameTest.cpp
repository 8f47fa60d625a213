/*
 * Tests reading a ServiceFrame from JSON with codec::decode. up and answer may be missing or null,
 * both reading as nullopt, while installed and ask are required booleans, and any wrong type makes
 * the whole frame unreadable. In these cases off() is true only when up is explicitly false, and
 * equality tells false apart from a missing up. It also checks the first-run menu title in both
 * languages, each ending in an ellipsis.
 */
#include "watch/ServiceFrame.h"

#include <gtest/gtest.h>

namespace ombrix {
namespace {

TEST(ServiceFrame, ReadsTheFrameObjectAndTellsWhenItIsOff) {
    struct Case {
        const char* json;
        bool readable;
        std::optional<bool> up;
        std::optional<QString> answer;
        bool off;
    };
    const Case cases[] = {
        {R"({"kind":"service","installed":true,"ask":false})", true, std::nullopt, std::nullopt, false},
        {R"({"kind":"service","up":false,"installed":false,"ask":true})", true, false, std::nullopt, true},
        {R"({"kind":"service","up":true,"installed":true,"ask":false,"answer":"on"})", true, true, "on", false},
        {R"({"kind":"service","up":null,"installed":true,"ask":false,"answer":null})", true, std::nullopt, std::nullopt,
         false},
        {R"({"kind":"service","up":false,"installed":true})", false, {}, {}, false},
        {R"({"kind":"service","installed":1,"ask":false})", false, {}, {}, false},
        {R"({"kind":"service","installed":true,"ask":false,"up":"no"})", false, {}, {}, false},
    };
    for (const auto& c : cases) {
        const auto frame = codec::decode<ServiceFrame>(c.json);
        ASSERT_EQ(frame.has_value(), c.readable) << c.json;
        if (!frame)
            continue;
        EXPECT_EQ(frame->up, c.up) << c.json;
        EXPECT_EQ(frame->answer, c.answer) << c.json;
        EXPECT_EQ(frame->off(), c.off) << c.json;
    }
    EXPECT_EQ((ServiceFrame{false, true, QStringLiteral("later"), false}),
              codec::decode<ServiceFrame>(R"({"up":false,"installed":true,"answer":"later","ask":false})"));
    EXPECT_FALSE((ServiceFrame{false, true, std::nullopt, false}) ==
                 (ServiceFrame{std::nullopt, true, std::nullopt, false}));
}

TEST(FirstRunWords, TitlesTheMenuEntryInBothLanguages) {
    EXPECT_EQ(FirstRunWords::menuTitle(true), QStringLiteral("Garder les sessions en vie\u2026"));
    EXPECT_EQ(FirstRunWords::menuTitle(false), QStringLiteral("Keep Sessions Alive\u2026"));
}

} // namespace
} // namespace ombrix
