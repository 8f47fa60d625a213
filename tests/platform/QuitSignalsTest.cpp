/*
 * Checks that termination signals raised at the process arrive as `requested` emissions on the
 * event loop, in the order they were raised, and that each signal's earlier handler is back once
 * the watcher is destroyed.
 */
#include "platform/QuitSignals.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <csignal>

namespace ombrix {
namespace {

TEST(QuitSignals, TermInterruptHangUpAndQuitArriveOnTheEventLoopInOrder) {
    QuitSignals quit;
    ASSERT_TRUE(quit.installed());
    QList<int> requests;
    QObject::connect(&quit, &QuitSignals::requested, [&](int signal) { requests << signal; });
    ::raise(SIGTERM);
    ::raise(SIGINT);
    ::raise(SIGHUP);
    ::raise(SIGQUIT);
    EXPECT_TRUE(requests.isEmpty()) << "nothing runs inside the handler";
    // The four raises deliver nothing by themselves; the emissions only come once the event loop
    // is spun.
    ASSERT_TRUE(test::spinUntil([&] { return requests.size() == 4; }));
    EXPECT_EQ(requests, (QList<int>{SIGTERM, SIGINT, SIGHUP, SIGQUIT}));
}

TEST(QuitSignals, TheFormerHandlersComeBackWhenItGoes) {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
        // A watcher made and destroyed in the block in between must leave `sa_handler` as it found
        // it.
        struct sigaction before {};
        ::sigaction(signal, nullptr, &before);
        { QuitSignals quit; }
        struct sigaction after {};
        ::sigaction(signal, nullptr, &after);
        EXPECT_EQ(after.sa_handler, before.sa_handler) << signal;
    }
}

} // namespace
} // namespace ombrix
