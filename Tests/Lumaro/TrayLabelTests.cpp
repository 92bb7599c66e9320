/*
 * Checks how the tray label's symbol, count and colour follow from its input and the colour
 * scheme. The tests call one function and compare the returned request, whole where two inputs
 * must give the same picture.
 */
#include "Lumaro/Tray/TrayLabel.h"
#include "LumaroUI/Look/Palette.h"

#include <gtest/gtest.h>

namespace lumaro {
namespace {

TEST(TrayLabel, ThePictureFollowsWhatNeedsSaying) {
    struct Case {
        TrayLabelInput input;
        const char* symbol;
        int count;
    };
    // Attention wins the symbol over a pause, yet a full pause still drops the count. A single
    // paused folder keeps it.
    const Case cases[] = {
        {{}, "", 0},
        {{.boardingCount = 3}, "", 3},
        {{.needsAttention = true, .isPaused = true, .boardingCount = 2}, "exclamationmark.triangle", 0},
        {{.needsAttention = true, .boardingCount = 2}, "exclamationmark.triangle", 2},
        {{.isPaused = true, .anyFolderPaused = true, .boardingCount = 5}, "pause.circle.fill", 0},
        {{.anyFolderPaused = true, .boardingCount = 5}, "pause.circle", 5},
    };
    for (const Case& c : cases) {
        const auto request = trayLabel(c.input, ColorScheme::light);
        EXPECT_EQ(request.symbol.toStdString(), c.symbol) << c.input.boardingCount;
        EXPECT_EQ(request.count, c.count) << c.symbol;
    }
}

// Past what the badge spells out, thousands of files arriving turn after turn are one picture.
TEST(TrayLabel, EveryCountPastTheBadgesLastNumberIsOnePicture) {
    const auto withCount = [](std::int64_t count) {
        return trayLabel({.boardingCount = count}, ColorScheme::light);
    };
    // Whole requests are compared, so 100 and 10,000 must agree in every compared field; 99 is
    // still a picture of its own.
    EXPECT_EQ(withCount(100), withCount(10'000));
    EXPECT_EQ(MenuBarMark::badgeText(withCount(10'000).count), "99+");
    EXPECT_NE(withCount(99), withCount(100));
}

TEST(TrayLabel, TheMarkTakesTheSchemesTextColour) {
    EXPECT_EQ(trayLabel({}, ColorScheme::light).color, Palette::light.text());
    EXPECT_EQ(trayLabel({}, ColorScheme::dark).color, Palette::dark.text());
    // Were the two colours equal, the checks above would pass even if the scheme were ignored.
    EXPECT_NE(Palette::light.text(), Palette::dark.text());
}

} // namespace
} // namespace lumaro
