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

TEST(TrayLabel, TheMarkTakesTheSchemesTextColour) {
    EXPECT_EQ(trayLabel({}, ColorScheme::light).color, Palette::light.text());
    EXPECT_EQ(trayLabel({}, ColorScheme::dark).color, Palette::dark.text());
    EXPECT_NE(Palette::light.text(), Palette::dark.text());
}

} // namespace
} // namespace lumaro
