#include "foundation/AccountsClock.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <iterator>
#include <optional>
#include <vector>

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

// The program deletes the owners of its waits as it quits, once its event loop is over, and their destructors cancel
// the waits: each must still end, answering false, and free its coroutine and its caller's (a frame left suspended is
// a leak that fails this program under the sanitizers).
TEST(AccountsClock, AWaitCancelledAsTheEventLoopEndsStillEnds) {
    const auto clock = AccountsClock::system();
    enum class When { inTheLoopsLastTurn, asTheApplicationQuits, afterTheLoop };
    const struct {
        const char* name;
        When when;
        // Whether the wait has ended when the cancel returns: only once nothing would end it later.
        bool atOnce;
    } rows[] = {
        {"cancelled in the loop's last turn", When::inTheLoopsLastTurn, false},
        {"cancelled as the application quits", When::asTheApplicationQuits, true},
        {"cancelled once the loop has returned", When::afterTheLoop, true},
    };
    // Outside the rows: a wait left hanging by one row must not write into the next row's answer.
    std::vector<std::optional<bool>> answers(std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) {
        const auto& row = rows[i];
        SCOPED_TRACE(row.name);
        const auto cancel = CancelToken::create();
        std::optional<bool>& slept = answers[i];
        keep(clock->sleep(1h, cancel), &slept);
        std::optional<bool> endedInside;
        const auto turn = [&] {
            cancel.cancel();
            endedInside = slept.has_value();
        };
        QObject owner;
        QTimer::singleShot(0, &owner, [&] {
            if (row.when == When::inTheLoopsLastTurn)
                turn();
            QCoreApplication::exit(0);
        });
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, &owner, [&] {
            if (row.when == When::asTheApplicationQuits)
                turn();
        });
        EXPECT_EQ(QCoreApplication::exec(), 0);
        if (row.when == When::afterTheLoop)
            turn();
        EXPECT_EQ(slept, std::optional<bool>(false));
        EXPECT_EQ(endedInside, std::optional<bool>(row.atOnce));
    }

    // A wait nobody cancels is not ended by the quit: it ends when its owner cancels it.
    const auto cancel = CancelToken::create();
    std::optional<bool> kept;
    keep(clock->sleep(1h, cancel), &kept);
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_FALSE(kept.has_value());
    cancel.cancel();
    EXPECT_EQ(kept, std::optional<bool>(false));
}

} // namespace
} // namespace ombrix
