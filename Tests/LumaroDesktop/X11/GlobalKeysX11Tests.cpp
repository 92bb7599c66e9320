#include "Platform/Desktop/GlobalKeys.h"
#include "QtApp.h"
#include "X11/XClient.h"

#include <gtest/gtest.h>

namespace lumaro::desktop {
namespace {

using test::runFor;
using test::runUntil;
using test::XClient;
using test::xdotool;

// Saved key codes and modifier bits.
constexpr std::uint32_t space = 49;
constexpr std::uint32_t keyP = 35;
constexpr std::uint32_t control = 0x1000;
constexpr std::uint32_t option = 0x800;
// What the other client grabs: the same keys in X's terms.
constexpr std::uint32_t keysymP = 'p';
constexpr std::uint16_t xControlAlt = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;

class GlobalKeysX11 : public ::testing::Test {
protected:
    void SetUp() override {
        test::qtApp();
        ASSERT_EQ(xcb_connection_has_error(other.connection()), 0) << "no X server";
        ASSERT_TRUE(test::waitForWindowManager(other));
        keys = GlobalKeys::open();
        ASSERT_NE(keys, nullptr);
    }

    XClient other;
    std::unique_ptr<GlobalKeys> keys;
};

TEST_F(GlobalKeysX11, ACombinationAnotherClientHoldsIsTakenAndNotHalfGrabbed) {
    // The other client holds Ctrl+Alt+P only with Caps Lock on: the combination still counts as taken.
    ASSERT_TRUE(other.grabKey(keysymP, xControlAlt | XCB_MOD_MASK_LOCK));
    const auto refused = keys->grab(keyP, control | option, [] {});
    EXPECT_EQ(refused->status(), GrabStatus::taken);
    EXPECT_FALSE(refused->registered());
    // The lock states we did get were handed back, so the other client can still take the plain one.
    EXPECT_TRUE(other.grabKey(keysymP, xControlAlt));

    other.ungrabKey(keysymP, xControlAlt);
    other.ungrabKey(keysymP, xControlAlt | XCB_MOD_MASK_LOCK);
    const auto accepted = keys->grab(keyP, control | option, [] {});
    EXPECT_EQ(accepted->status(), GrabStatus::registered);
    // A second grab of our own on the same keys is refused too; it would never fire.
    EXPECT_EQ(keys->grab(keyP, control | option, [] {})->status(), GrabStatus::taken);
    // Now ours: the other client is refused.
    EXPECT_FALSE(other.grabKey(keysymP, xControlAlt | XCB_MOD_MASK_2));
}

TEST_F(GlobalKeysX11, AKeyCodeUnknownOnX11IsReportedSo) {
    EXPECT_EQ(keys->grab(10, control, [] {})->status(), GrabStatus::unknownKey);
}

// Ctrl+Alt+Space sent as another program would type it, with the lock keys in each state.
class GlobalKeysPress : public GlobalKeysX11, public ::testing::WithParamInterface<const char*> {};

TEST_P(GlobalKeysPress, CtrlAltSpaceRunsTheActionOncePerPress) {
    int presses = 0;
    const auto board = keys->grab(space, control | option, [&] { ++presses; });
    ASSERT_TRUE(board->registered());
    const std::string lock = GetParam();
    if (!lock.empty()) {
        ASSERT_TRUE(xdotool({"key", lock}));
    }
    ASSERT_TRUE(xdotool({"key", "ctrl+alt+space"}));
    EXPECT_TRUE(runUntil([&] { return presses == 1; }));
    runFor(300);
    EXPECT_EQ(presses, 1);

    ASSERT_TRUE(xdotool({"key", "ctrl+alt+space"}));
    EXPECT_TRUE(runUntil([&] { return presses == 2; }));
    if (!lock.empty()) {
        ASSERT_TRUE(xdotool({"key", lock}));
    }
}

INSTANTIATE_TEST_SUITE_P(LockStates, GlobalKeysPress, ::testing::Values("", "Caps_Lock", "Num_Lock"),
                         [](const auto& info) {
                             return std::string(info.param).empty()
                                        ? std::string("NoLock")
                                        : std::string(info.param).substr(0, 3) + "Lock";
                         });

TEST_F(GlobalKeysX11, AHeldKeyRunsTheActionOnce) {
    int presses = 0;
    const auto board = keys->grab(space, control | option, [&] { ++presses; });
    ASSERT_TRUE(board->registered());
    // Held for a second: the server repeats Space many times meanwhile.
    ASSERT_TRUE(xdotool({"keydown", "ctrl+alt+space", "sleep", "1", "keyup", "space", "keyup", "ctrl+alt"}));
    runFor(300);
    EXPECT_EQ(presses, 1);
}

// The server reports a new keyboard mapping whenever typing moves to another keyboard, mostly with
// nothing changed: the grabs stay as they are, so no press is lost while they would be replaced,
// and a key held meanwhile still counts as one press.
TEST_F(GlobalKeysX11, AKeyboardMappingThatChangesNothingKeepsTheGrabs) {
    int presses = 0;
    const auto board = keys->grab(space, control | option, [&] { ++presses; });
    ASSERT_TRUE(board->registered());
    ASSERT_TRUE(xdotool({"keydown", "ctrl+alt+space"}));
    ASSERT_TRUE(runUntil([&] { return presses == 1; }));
    const xcb_keycode_t spaceKey = other.keycode(' ');
    other.setKeySymbols(spaceKey, other.keySymbols(spaceKey));
    // The server repeats the held Space meanwhile.
    runFor(1200);
    ASSERT_TRUE(xdotool({"keyup", "space", "keyup", "ctrl+alt"}));
    runFor(300);
    EXPECT_EQ(presses, 1);
    EXPECT_TRUE(board->registered());

    ASSERT_TRUE(xdotool({"key", "ctrl+alt+space"}));
    EXPECT_TRUE(runUntil([&] { return presses == 2; }));
}

// A window manager lets go of its keys and grabs them again after each new keyboard mapping: a
// combination it holds is not asked for again in that gap, or the key would be taken from it.
TEST_F(GlobalKeysX11, AKeyboardMappingThatChangesNothingLeavesAnotherClientsKeyToIt) {
    ASSERT_TRUE(other.grabKey(keysymP, xControlAlt));
    const auto pause = keys->grab(keyP, control | option, [] {});
    ASSERT_EQ(pause->status(), GrabStatus::taken);
    other.ungrabKey(keysymP, xControlAlt);
    const xcb_keycode_t spaceKey = other.keycode(' ');
    other.setKeySymbols(spaceKey, other.keySymbols(spaceKey));
    // Time for the mapping's report to reach us and be acted on.
    runFor(500);
    EXPECT_TRUE(other.grabKey(keysymP, xControlAlt)) << "the other client's key was taken while it regrabbed";
    EXPECT_EQ(pause->status(), GrabStatus::taken);
}

TEST_F(GlobalKeysX11, SuspendedCombinationsAreFreeUntilResumed) {
    int presses = 0;
    int changes = 0;
    QObject::connect(keys.get(), &GlobalKeys::statusChanged, [&] { ++changes; });
    const auto board = keys->grab(space, control | option, [&] { ++presses; });
    ASSERT_TRUE(board->registered());

    keys->suspend();
    ASSERT_TRUE(xdotool({"key", "ctrl+alt+space"}));
    runFor(300);
    EXPECT_EQ(presses, 0);
    // Free for anyone while suspended; taken back on resume when nobody else holds it.
    ASSERT_TRUE(other.grabKey(' ', xControlAlt));
    other.ungrabKey(' ', xControlAlt);
    keys->resume();
    EXPECT_TRUE(board->registered());
    EXPECT_EQ(changes, 0);
    ASSERT_TRUE(xdotool({"key", "ctrl+alt+space"}));
    EXPECT_TRUE(runUntil([&] { return presses == 1; }));

    // Taken by another program while suspended: resume says so.
    keys->suspend();
    ASSERT_TRUE(other.grabKey(' ', xControlAlt));
    keys->resume();
    EXPECT_EQ(board->status(), GrabStatus::taken);
    EXPECT_EQ(changes, 1);
}

TEST_F(GlobalKeysX11, ReleasingAGrabGivesTheCombinationBack) {
    auto pause = keys->grab(keyP, control | option, [] {});
    ASSERT_TRUE(pause->registered());
    EXPECT_FALSE(other.grabKey(keysymP, xControlAlt));
    pause.reset();
    EXPECT_TRUE(other.grabKey(keysymP, xControlAlt));
}

} // namespace
} // namespace lumaro::desktop
