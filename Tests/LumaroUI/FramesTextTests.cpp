/*
 * Pins the exact text written for panel rectangles and their state, down to spaces, number format
 * and line ends. One test covers single rectangles, the other builds a whole set of frames and
 * then changes it to add the open board.
 */
#include "LumaroUI/Screen/FramesText.h"

#include <gtest/gtest.h>

namespace lumaro {
namespace {

TEST(FramesText, RectNumbersAlwaysShowAFraction) {
    const struct {
        ScreenRect rect;
        const char* text;
    } cases[] = {
        {{1140, 0, 300, 121}, "(1140.0, 0.0, 300.0, 121.0)"},
        {{-280.5, 0.25, 1e6, 100000}, "(-280.5, 0.25, 1000000.0, 100000.0)"},
        {{-0.0, 1.0 / 3, 0.1, 2560}, "(0.0, 0.3333333333333333, 0.1, 2560.0)"},
    };
    // Negative zero loses its sign, a million is written out without an exponent, and a third
    // keeps sixteen digits.
    for (const auto& c : cases) {
        EXPECT_EQ(rectText(c.rect), c.text);
    }
}

TEST(FramesText, WritesTheScreenLinesOnlyWithAScreenUnderThePointer) {
    PanelFrames frames{{1140, 0, 300, 121}, true, {508, 0, 424, 104}, true, std::nullopt};
    EXPECT_EQ(framesText(frames), "tags (1140.0, 0.0, 300.0, 121.0) visible=true\n"
                                  "tab (508.0, 0.0, 424.0, 104.0) visible=true\n");

    frames.tagsVisible = false;
    // Setting open adds the board line; the pair of rectangles inside it adds the screen line,
    // full area first.
    frames.open = PanelFrames::Open{{286, 0, 868, 598}, false, {{0, 0, 1440, 900}, {0, 0, 1440, 875}}};
    EXPECT_EQ(framesText(frames), "tags (1140.0, 0.0, 300.0, 121.0) visible=false\n"
                                  "tab (508.0, 0.0, 424.0, 104.0) visible=true\n"
                                  "board (286.0, 0.0, 868.0, 598.0) key=false\n"
                                  "screen (0.0, 0.0, 1440.0, 900.0) visible (0.0, 0.0, 1440.0, 875.0)\n");
}

} // namespace
} // namespace lumaro
