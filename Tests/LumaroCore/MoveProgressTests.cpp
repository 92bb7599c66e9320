#include "LumaroCore/Moving/MoveProgress.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

using namespace lumaro;

TEST(MoveProgress, FractionIsCopiedOverTotalCappedAtOne) {
    struct Case {
        std::int64_t total, copied;
        std::optional<double> fraction;
    } const cases[] = {
        {0, 0, std::nullopt}, {0, 5, std::nullopt}, {10, 0, 0.0}, {10, 5, 0.5}, {10, 10, 1.0}, {10, 15, 1.0},
    };
    for (const Case& c : cases) {
        MoveProgress progress;
        progress.start(c.total);
        progress.setCopied(c.copied);
        EXPECT_EQ(progress.fraction(), c.fraction) << c.total << " " << c.copied;
    }
    MoveProgress progress;
    progress.start(8);
    EXPECT_EQ(progress.copied(), 0);
    progress.setCopied(3);
    progress.finish();
    EXPECT_EQ(progress.copied(), 8);
    EXPECT_EQ(progress.total(), 8);
}

TEST(MoveProgress, CopyStopsAtTheFirstReportAfterCancel) {
    EXPECT_TRUE(MoveProgress::copyStatus(nullptr, 100));

    MoveProgress cancelledEarly;
    cancelledEarly.cancel();
    cancelledEarly.start(1000);
    EXPECT_FALSE(MoveProgress::copyStatus(&cancelledEarly, 100));
    EXPECT_EQ(cancelledEarly.copied(), 0);
    EXPECT_TRUE(cancelledEarly.isCancelled());

    // A copy on its own thread reports chunk after chunk until the main thread stops it.
    // Too large to be reached however long the main thread is kept from running on a busy machine.
    MoveProgress progress;
    progress.start(std::int64_t{1} << 60);
    std::atomic<std::int64_t> chunks = 0;
    std::thread copy([&] {
        for (std::int64_t copied = 4096; MoveProgress::copyStatus(&progress, copied); copied += 4096)
            ++chunks;
    });
    while (progress.copied() == 0)
        std::this_thread::yield();
    progress.cancel();
    copy.join();
    EXPECT_TRUE(progress.isCancelled());
    EXPECT_EQ(progress.copied(), chunks * 4096);
    EXPECT_LT(*progress.fraction(), 1.0);
}
