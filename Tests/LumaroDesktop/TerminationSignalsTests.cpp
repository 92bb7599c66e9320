/*
 * Tests that TerminationSignals turns SIGTERM, SIGINT and SIGHUP into a Qt signal delivered by the
 * event loop, and that one instance at a time holds the handlers and puts the earlier ones back at
 * its end.
 */
#include "Platform/Desktop/TerminationSignals.h"
#include "QtApp.h"

#include <csignal>
#include <gtest/gtest.h>

namespace lumaro::desktop {
namespace {

TEST(TerminationSignals, TermIntAndHupReachTheMainThreadAsASignal) {
    test::qtApp();
    TerminationSignals termination;
    ASSERT_TRUE(termination.isActive());
    std::vector<int> received;
    QObject::connect(&termination, &TerminationSignals::terminationRequested,
                     [&](int number) { received.push_back(number); });
    // raise() returns only after the handler has run in this thread, so the order of sending is
    // fixed. Without a handler the first signal would end the test program.
    for (const int number : {SIGTERM, SIGINT, SIGHUP}) {
        ASSERT_EQ(::raise(number), 0);
    }
    // Nothing happens inside the handler itself: the process is still here, and the event loop delivers.
    EXPECT_TRUE(test::runUntil([&] { return received.size() == 3; }));
    EXPECT_EQ(received, (std::vector<int>{SIGTERM, SIGINT, SIGHUP}));
}

TEST(TerminationSignals, OneInstanceHandlesThemAndItsEndRestoresThePreviousHandlers) {
    test::qtApp();
    struct sigaction before {};
    ::sigaction(SIGTERM, nullptr, &before);
    {
        // Locals end in reverse order: the inactive one goes first, then the one that holds the
        // handlers.
        TerminationSignals first;
        EXPECT_TRUE(first.isActive());
        TerminationSignals second;
        EXPECT_FALSE(second.isActive());
    }
    struct sigaction after {};
    ::sigaction(SIGTERM, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
    // Free again for a new instance.
    EXPECT_TRUE(TerminationSignals().isActive());
}

} // namespace
} // namespace lumaro::desktop
