/*
 * Checks the parts that the look is built from: colour tones and their contrast, short time and
 * percent texts, symbols, fonts, and the choice between dark and light. Most tests run a table of
 * inputs through one function, with a trace naming the failing row. Times, environments and
 * desktop settings are mostly built by hand, so the results do not hang on the machine's own
 * settings. The contrast tests reuse the palettes whose exact values the first test pins.
 */
#include "LumaroUI/Look/Appearance.h"
#include "LumaroUI/Look/Clock.h"
#include "LumaroUI/Look/Contrast.h"
#include "LumaroUI/Look/Font.h"
#include "LumaroUI/Look/KindSymbol.h"
#include "LumaroUI/Look/Palette.h"
#include "LumaroUI/Look/PercentText.h"
#include "LumaroUI/Look/Symbols.h"

#include <QFontMetricsF>
#include <QPalette>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <unordered_set>

namespace lumaro {
namespace {

using Field = Tone Palette::Tones::*;

// Field is a pointer to a member, so one row can read the same tone from the dark and the light
// palette.
struct ToneRow {
    const char* name;
    Field field;
    Tone dark;
    Tone light;
};

// Each tone is red, green, blue and opacity from 0 to 1. The values are written out here, so a
// changed palette tone fails until its row is changed too; a tone without a row is not checked.
const ToneRow toneTable[] = {
    {"surface", &Palette::Tones::surface, {0, 0, 0, 1}, {1, 1, 1, 1}},
    {"raise", &Palette::Tones::raise, {0.09, 0.09, 0.09, 1}, {0.953, 0.953, 0.953, 1}},
    {"text", &Palette::Tones::text, {1, 1, 1, 1}, {0.04, 0.04, 0.04, 1}},
    {"meta", &Palette::Tones::meta, {1, 1, 1, 0.58}, {0, 0, 0, 0.62}},
    {"faint", &Palette::Tones::faint, {1, 1, 1, 0.47}, {0, 0, 0, 0.55}},
    {"hair", &Palette::Tones::hair, {1, 1, 1, 0.1}, {0, 0, 0, 0.08}},
    {"hover", &Palette::Tones::hover, {1, 1, 1, 0.06}, {0, 0, 0, 0.045}},
    {"amber", &Palette::Tones::amber, {1, 0.698, 0.141, 1}, {0.58, 0.33, 0, 1}},
    {"amberSoft", &Palette::Tones::amberSoft, {1, 0.698, 0.141, 0.14}, {0.77, 0.47, 0, 0.14}},
    {"done", &Palette::Tones::done, {1, 1, 1, 0.5}, {0, 0, 0, 0.57}},
    {"alert", &Palette::Tones::alert, {1, 0.42, 0.36, 1}, {0.75, 0.16, 0.1, 1}},
};

TEST(Palette, HoldsBothTablesToneForTone) {
    for (const ToneRow& row : toneTable) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Palette::dark.tones.*row.field, row.dark);
        EXPECT_EQ(Palette::light.tones.*row.field, row.light);
    }
    // The getters hand out the same tones as colours.
    EXPECT_EQ(Palette::light.amber(), QColor::fromRgbF(0.58f, 0.33f, 0.f, 1.f));
    EXPECT_EQ(Palette::dark.hover(), Tone::white(0.06).color());
}

TEST(Palette, OfGivesDarkOnlyForTheDarkScheme) {
    // The addresses are compared, not the values: of must hand back the shared palette itself and
    // not a copy.
    EXPECT_EQ(&Palette::of(ColorScheme::dark), &Palette::dark);
    EXPECT_EQ(&Palette::of(ColorScheme::light), &Palette::light);
}

TEST(Tone, EqualOnlyWhenAllFourFieldsAre) {
    EXPECT_EQ((Tone{0.2, 0.4, 0.6, 0.8}), (Tone{0.2, 0.4, 0.6, 0.8}));
    EXPECT_NE((Tone{1, 0, 0, 0}), (Tone{0, 0, 1, 0})); // both invisible, still different colours
    EXPECT_NE((Tone{1, 1, 1, 1}), Tone::white(0.99));
    EXPECT_EQ(Tone::black(0.3), (Tone{0, 0, 0, 0.3}));
    // The set needs a hash that agrees with ==: the two equal whites fall together, leaving white
    // and black.
    const std::unordered_set<Tone> tones{Tone::white(1), Tone::white(1), Tone::black(1)};
    EXPECT_EQ(tones.size(), 2u);
}

// For layered, the first tone lies over the second: white at 0.5 over a green of 0.2 gives 0.5 +
// 0.5 × 0.2 = 0.6.
TEST(Contrast, FollowsWcagLuminanceAndRatio) {
    // (1 + 0.05) / (0 + 0.05) = 21, the largest ratio there is. The lighter tone goes on top
    // whichever comes first, so swapping them changes nothing.
    EXPECT_DOUBLE_EQ(Contrast::ratio(Tone::white(1), Tone::black(1)), 21);
    EXPECT_DOUBLE_EQ(Contrast::ratio(Tone::black(1), Tone::white(1)), 21);
    const Tone amber = Palette::light.tones.amber;
    EXPECT_DOUBLE_EQ(Contrast::ratio(amber, Tone::white(1)), Contrast::ratio(Tone::white(1), amber));
    for (const Tone& clear : {Tone{1, 0, 0, 0}, Tone::white(0), Tone::black(0)}) {
        // A fully clear tone blended onto the background is the background itself, so the ratio is
        // 1 whatever colour the clear tone carries.
        EXPECT_DOUBLE_EQ(Contrast::ratio(clear, Tone{0.3, 0.5, 0.7, 1}), 1);
    }
    // At the threshold itself the linear branch applies.
    EXPECT_DOUBLE_EQ(Contrast::luminance({0.03928, 0.03928, 0.03928, 1}), 0.03928 / 12.92);
    // 0.5 lies above the threshold, so the power branch applies and gives about 0.0455. The
    // opacity of 0 must not matter, as luminance looks at the colour alone.
    EXPECT_DOUBLE_EQ(Contrast::luminance({0.5, 0, 0, 0}), 0.2126 * std::pow((0.5 + 0.055) / 1.055, 2.4));
    // Opacity blends channel by channel onto the background and the result is opaque.
    EXPECT_EQ(Contrast::layered(Tone::white(0.5), Tone{0, 0.2, 1, 0.1}), (Tone{0.5, 0.6, 1, 1}));
}

TEST(Contrast, PaletteTextReadsOnItsSurfaces) {
    // What the look promises: body text far above the 4.5 reading threshold, secondary words above it.
    for (const Palette* pal : {&Palette::dark, &Palette::light}) {
        const auto& t = pal->tones;
        EXPECT_GT(Contrast::ratio(t.text, t.surface), 15);
        // This tone is translucent, so it has to be blended first. In the dark palette white at
        // 0.58 over black gives a grey of 0.58, with a ratio of about 6.9.
        EXPECT_GT(Contrast::ratio(t.meta, t.surface), 4.5);
        EXPECT_GT(Contrast::ratio(t.amber, t.surface), 4.5);
        EXPECT_GT(Contrast::ratio(t.alert, t.surface), 4.5);
    }
}

TEST(Clock, AgoWordsAtTheirEdges) {
    const Date now = dateFromSeconds(1'800'000'000);
    const auto before = [&](double seconds) {
        // Rounding matters at the edges: 59.9 × 1e6 may fall just short of a whole number as a
        // double, and cutting it off would shift the date by a microsecond. Negative seconds give
        // a date in the future.
        return now - std::chrono::microseconds(std::llround(seconds * 1e6));
    };
    const struct {
        double secondsAgo;
        const char* word;
    } cases[] = {
        {0, "now"},      {59.9, "now"},  {60, "1m"},       {3'599, "59m"}, {3'600, "1h"},
        {86'399, "23h"}, {86'400, "1d"}, {864'000, "10d"}, {-300, "now"},  {119.999, "1m"},
    };
    // Units are cut off, not rounded: 3599 s is 59.98 minutes and stays "59m", 86399 s stays
    // "23h". A date in the future reads "now".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.secondsAgo);
        EXPECT_EQ(Clock::ago(before(c.secondsAgo), now).toStdString(), c.word);
    }
}

TEST(Clock, AgoSurvivesDatesFartherApartThanMicrosecondsReach) {
    // The two dates lie almost 2^64 microseconds apart, twice what a signed 64-bit count can hold,
    // so subtracting them directly would overflow.
    const Date farPast{Date::duration(std::numeric_limits<std::int64_t>::min() + 1)};
    const Date farFuture{Date::duration(std::numeric_limits<std::int64_t>::max())};
    const QString days = Clock::ago(farPast, farFuture);
    EXPECT_TRUE(days.endsWith(u'd')) << days.toStdString();
    // The span is about 213.5 million days; chopped removes the "d" so that the rest parses as a
    // number.
    EXPECT_GT(days.chopped(1).toLongLong(), 200'000'000LL); // over half a million years, in days
    EXPECT_EQ(Clock::ago(farFuture, farPast), QStringLiteral("now"));
    // The sentinel date must work like other future dates, here against the real clock.
    EXPECT_EQ(Clock::ago(distantFuture, now()), QStringLiteral("now"));
}

TEST(KindSymbol, EveryKindHasABundledSymbol) {
    const struct {
        FileKind kind;
        const char* symbol;
    } cases[] = {
        {FileKind::video, "play.rectangle.fill"}, {FileKind::image, "photo"},
        {FileKind::audio, "music.note"},          {FileKind::document, "doc.text"},
        {FileKind::archive, "archivebox"},        {FileKind::installer, "externaldrive"},
        {FileKind::screenshot, "viewfinder"},     {FileKind::other, "doc"},
    };
    // A kind added to allCases fails here until it gets a row, so the table cannot silently fall
    // behind.
    ASSERT_EQ(std::size(cases), FileKind::allCases.size());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.symbol);
        EXPECT_EQ(symbol(c.kind), c.symbol);
        EXPECT_TRUE(Symbols::exists(symbol(c.kind)));
    }
    // The board's route list counts on ten-letter names for these two kinds.
    EXPECT_EQ(symbol(FileKind::archive).size(), 10u);
    EXPECT_EQ(symbol(FileKind::screenshot).size(), 10u);
}

TEST(Symbols, DrawsEveryNamedSymbolTintedAndNothingForUnknownNames) {
    const QStringList named = {
        "exclamationmark.triangle",
        "exclamationmark.triangle.fill",
        "checkmark.circle.fill",
        "circle",
        "chevron.up",
        "chevron.down",
        "chevron.left",
        "chevron.right",
        "chevron.up.chevron.down",
        "magnifyingglass",
        "folder",
        "textformat.abc",
        "pause.circle",
        "pause.circle.fill",
        "globe",
        "number",
        "doc",
        "trash",
        "arrow.uturn.backward",
        "gearshape",
    };
    const QStringList bundled = Symbols::names();
    // These names must be bundled; the drawing loop below then runs over the whole bundle, not
    // just this list.
    for (const QString& name : named) {
        EXPECT_TRUE(bundled.contains(name)) << name.toStdString();
    }
    const QColor tint = Palette::dark.alert();
    for (const QString& name : bundled) {
        SCOPED_TRACE(name.toStdString());
        const QImage image = Symbols::image(name.toStdString(), tint, 14, 2);
        // Stops the test here, since a null image has no pixels to check.
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.width(), 35); // 14 points × 1.25, at twice the pixels
        int inked = 0;
        bool onlyTint = true;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                // Pixels on a shape's edge are only partly covered and their colour may be off by
                // rounding, so only nearly opaque ones are compared with the tint.
                if (pixel.alpha() > 250) {
                    ++inked;
                    // Collected in one flag, so a wrong colour gives one failure for the symbol
                    // instead of one for each pixel.
                    onlyTint = onlyTint && pixel.rgb() == tint.rgb();
                }
            }
        }
        EXPECT_GT(inked, 20);
        EXPECT_TRUE(onlyTint);
    }
    EXPECT_TRUE(Symbols::image("no.such.symbol", tint, 14).isNull());
    // A name with a path in it does not count as a symbol.
    EXPECT_FALSE(Symbols::exists("../Symbols"));
}

TEST(PercentText, WholePercentNeverRoundedUp) {
    const struct {
        double fraction;
        const char* text;
    } cases[] = {
        {0, "0%"},
        {0.004, "0%"},
        {0.5, "50%"},
        {0.42, "42%"},
        {0.999, "99%"},
        {1, "100%"},
        {1.7, "100%"},
        {-0.2, "0%"},
        {std::numeric_limits<double>::quiet_NaN(), "0%"},
        {std::numeric_limits<double>::infinity(), "0%"},
        {-std::numeric_limits<double>::infinity(), "0%"},
    };
    // The percentage is cut off, so 0.999 stays "99%" and only a finished fraction reads "100%".
    // Finite values are held between 0 and 1, but infinity gives "0%", not "100%", so it cannot
    // simply be clamped.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fraction);
        EXPECT_EQ(percentText(c.fraction).toStdString(), c.text);
    }
}

TEST(Appearance, OverridesThenDesktopThenWindowLightness) {
    QProcessEnvironment none;
    QProcessEnvironment dark;
    dark.insert("LUMARO_COLOR_SCHEME", "dark");
    dark.insert("LUMARO_REDUCE_MOTION", "1");
    QProcessEnvironment light;
    light.insert("LUMARO_COLOR_SCHEME", "light");
    light.insert("LUMARO_REDUCE_MOTION", "0");
    QProcessEnvironment junk;
    junk.insert("LUMARO_COLOR_SCHEME", "purple");

    // The fields are the portal's scheme, the desktop's reduce-motion setting and the scheme read
    // from the window colour. The first two may be missing; the last is always there as the
    // fallback.
    const DesktopAppearance nothingRead{std::nullopt, std::nullopt, ColorScheme::dark};
    // The portal disagrees with the window lightness on purpose, so the result shows which of them
    // won.
    const DesktopAppearance portalLight{ColorScheme::light, true, ColorScheme::dark};
    const struct {
        const char* what;
        DesktopAppearance desktop;
        QProcessEnvironment environment;
        Appearance expected;
    } cases[] = {
        {"window lightness alone", nothingRead, none, {ColorScheme::dark, false}},
        {"portal over window lightness", portalLight, none, {ColorScheme::light, true}},
        {"environment over portal", portalLight, dark, {ColorScheme::dark, true}},
        {"light override", nothingRead, light, {ColorScheme::light, false}},
        {"reduce motion only with 1", portalLight, light, {ColorScheme::light, true}},
        {"unknown scheme word ignored", nothingRead, junk, {ColorScheme::dark, false}},
    };
    // For "reduce motion only with 1" the desktop asks for reduced motion and the variable is "0",
    // yet the result stays true: the variable can switch reduction on but not off.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Appearance::resolve(c.desktop, AppearanceOverrides::fromEnvironment(c.environment)),
                  c.expected);
    }
    EXPECT_EQ(schemeFromPortal(1), ColorScheme::dark);
    EXPECT_EQ(schemeFromPortal(2), ColorScheme::light);
    // 0 means no preference and 7 is not a known value; both give nothing, which leaves the choice
    // to the window lightness.
    EXPECT_EQ(schemeFromPortal(0), std::nullopt);
    EXPECT_EQ(schemeFromPortal(7), std::nullopt);

    QPalette palette;
    palette.setColor(QPalette::Window, QColor(30, 30, 30));
    // The two greys lie far from the middle on either side, so the exact limit between dark and
    // light is not pinned.
    EXPECT_EQ(schemeFromWindowLightness(palette), ColorScheme::dark);
    palette.setColor(QPalette::Window, QColor(239, 239, 239));
    EXPECT_EQ(schemeFromWindowLightness(palette), ColorScheme::light);
}

TEST(Font, PointsArePixels) {
    // Sizes are set in pixels, so they do not change with the screen's resolution as point sizes
    // would.
    EXPECT_EQ(Font::system(13).pixelSize(), 13);
    EXPECT_EQ(Font::board(11, QFont::DemiBold).pixelSize(), 11);
    EXPECT_EQ(Font::board(11, QFont::DemiBold).weight(), QFont::DemiBold);
    const QFontMetricsF cells(Font::board(12, QFont::DemiBold));
    // A wide letter and a narrow digit with equal advances show that the board font is
    // fixed-width.
    EXPECT_DOUBLE_EQ(cells.horizontalAdvance(u'W'), cells.horizontalAdvance(u'1'));
}

TEST(Font, HalfPointsAreNotRounded) {
    for (const double size : {12.5, 14.5}) {
        // pixelSize is a whole number and cannot report 12.5, so the size is read back through
        // Font::pixels.
        EXPECT_NEAR(Font::pixels(Font::system(size)), size, 0.05);
        EXPECT_NEAR(Font::pixels(Font::board(size, QFont::DemiBold)), size, 0.05);
        // Drawn, the text lies between the whole sizes on either side of it.
        const QString line(60, u'e');
        // Sixty letters add up the small difference between sizes. If 12.5 were drawn as 13, it
        // would match the size above and fail the second comparison; drawn as 12, it would fail
        // the first.
        const double below = QFontMetricsF(Font::system(size - 0.5)).horizontalAdvance(line);
        const double at = QFontMetricsF(Font::system(size)).horizontalAdvance(line);
        const double above = QFontMetricsF(Font::system(size + 0.5)).horizontalAdvance(line);
        EXPECT_LT(below, at) << size;
        EXPECT_LT(at, above) << size;
    }
}

} // namespace
} // namespace lumaro
