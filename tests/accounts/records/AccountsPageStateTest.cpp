#include "accounts/records/AccountsPageState.h"

#include <gtest/gtest.h>

namespace ombrix {
namespace {

TEST(AccountsPageState, ReadsTheSmallestPage) {
    const auto page = codec::decode<AccountsPageState>(R"({"view":{"rows":[],"at":1,"probed":false,"probeKinds":[],
        "title":{"standing":"calm","words":[],"heads":[],"stale":false},"counts":{}},"locale":"fr_FR",
        "notifyOnce":false,"kinds":[],"folderRoot":"/f","terminal":false,"launch":true})");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->locale, "fr_FR");
    EXPECT_FALSE(page->sounds);
    EXPECT_EQ(codec::fromJson<AccountsPageState>(codec::toJson(*page)), page);
}

} // namespace
} // namespace ombrix
