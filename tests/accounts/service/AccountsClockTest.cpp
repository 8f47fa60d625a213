#include "foundation/AccountsClock.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <optional>

namespace ombrix {
namespace {

using namespace std::chrono_literals;

QCoro::Task<> keep(QCoro::Task<bool> task, std::optional<bool>* out) { out->emplace(co_await std::move(task)); }

TEST(AccountsClock, TheEventLoopClockWaitsOrEndsAtTheCancel) {
    const auto clock = AccountsClock::system();

    QElapsedTimer elapsed;
    elapsed.start();
    std::optional<bool> slept;
    keep(clock->sleep(30ms, {}), &slept);
    EXPECT_FALSE(slept.has_value());
    ASSERT_TRUE(test::spinUntil([&] { return slept.has_value(); }, 5s));
    EXPECT_TRUE(*slept);
    EXPECT_GE(elapsed.elapsed(), 25);

    // A cancel ends a long wait at once, but only from the event loop, never inside the cancel itself.
    const auto cancel = CancelToken::create();
    std::optional<bool> cut;
    keep(clock->sleep(1h, cancel), &cut);
    cancel.cancel();
    EXPECT_FALSE(cut.has_value());
    ASSERT_TRUE(test::spinUntil([&] { return cut.has_value(); }, 5s));
    EXPECT_FALSE(*cut);

    // A token turned beforehand answers without waiting.
    std::optional<bool> early;
    keep(clock->sleep(1h, cancel), &early);
    EXPECT_EQ(early, std::optional<bool>(false));
}

} // namespace
} // namespace ombrix
