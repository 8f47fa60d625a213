#include "platform/QuitSignals.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <csignal>

namespace ombrix {
namespace {

TEST(QuitSignals, TermAndInterruptArriveOnTheEventLoopInOrder) {
    QuitSignals quit;
    ASSERT_TRUE(quit.installed());
    QList<int> requests;
    QObject::connect(&quit, &QuitSignals::requested, [&](int signal) { requests << signal; });
    ::raise(SIGTERM);
    ::raise(SIGINT);
    EXPECT_TRUE(requests.isEmpty()) << "nothing runs inside the handler";
    ASSERT_TRUE(test::spinUntil([&] { return requests.size() == 2; }));
    EXPECT_EQ(requests, (QList<int>{SIGTERM, SIGINT}));
}

TEST(QuitSignals, TheFormerHandlersComeBackWhenItGoes) {
    struct sigaction before {};
    ::sigaction(SIGTERM, nullptr, &before);
    { QuitSignals quit; }
    struct sigaction after {};
    ::sigaction(SIGTERM, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
}

} // namespace
} // namespace ombrix
