#include "Lumaro/App/QuietRelease.h"
#include "Support/ModelKit/ModelKit.h"

#include <chrono>
#include <gtest/gtest.h>
#include <optional>

namespace lumaro {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

struct QuietReleaseTest : ::testing::Test {
    test::ModelKit kit;
    AppModel& model = kit.build(test::ModelOptions().alreadyWelcomed());
    std::size_t held = 64u << 20;
    int handedBack = 0;
    QuietRelease release{model, kit.time, QuietRelease::Heap{.heldFree = [this] { return held; }, .handBack = [this] {
                                                                 ++handedBack;
                                                                 held = 0;
                                                             }}};
    int toggles = 0;

    void toggle() { toggles++ % 2 == 0 ? model.pauseUntilResumed() : model.pause(std::nullopt); }
    // `count` changes, `gap` apart.
    void changes(int count, Duration gap) {
        for (int i = 0; i < count; ++i) {
            toggle();
            kit.time.advance(gap);
        }
    }
};

// Memory goes back after a burst (a drop of files, a run of menu rebuilds), not in its midst, and again
// whenever a calm trickle (tags following one another) has freed enough to matter.
TEST_F(QuietReleaseTest, HandsBackAfterABurstAndDuringACalmTrickleButNotInABurst) {
    changes(600, milliseconds(50));
    EXPECT_EQ(handedBack, 0) << "twenty changes a second for half a minute is a burst";
    kit.time.advance(2 * QuietRelease::spell);
    EXPECT_EQ(handedBack, 1);
    kit.time.advance(10 * QuietRelease::spell);
    EXPECT_EQ(handedBack, 1) << "with nothing going on the timer is not left running";

    held = 64u << 20;
    changes(10, seconds(2));
    EXPECT_EQ(handedBack, 2) << "a change every two seconds is calm";
    held = QuietRelease::worthIt - 1;
    changes(10, seconds(2));
    EXPECT_EQ(handedBack, 2) << "too little is held to be worth the time";
}

TEST_F(QuietReleaseTest, NothingIsHandedBackOnceTheQuitHasBegun) {
    toggle();
    release.stop();
    changes(5, seconds(2));
    kit.time.advance(4 * QuietRelease::spell);
    EXPECT_EQ(handedBack, 0);
}

} // namespace
} // namespace lumaro
