#include "emit/scheme_colours.h"

#include <gtest/gtest.h>

#include <string>

#include "tags/tag_table.h"

namespace {

Rgb colour(const char* text) {
    Rgb c{-1, -1, -1};
    EXPECT_TRUE(parseRgb(text, c)) << text;
    return c;
}

std::string text(Rgb c) {
    char out[8];
    formatRgb(c, out);
    return out;
}

TEST(SchemeColours, ParseAndFormat) {
    EXPECT_EQ(text(colour("#9a1900")), "#9A1900");
    Rgb c{};
    for (const char* bad : {"9A1900", "#9A190", "#9A19000", "#9A19G0", "", "#"}) EXPECT_FALSE(parseRgb(bad, c)) << bad;
    EXPECT_FALSE(parseRgb(nullptr, c));
}

TEST(SchemeColours, ContrastIsTheWcagRatio) {
    EXPECT_DOUBLE_EQ(contrastRatio(colour("#000000"), colour("#FFFFFF")), 21.0);
    EXPECT_DOUBLE_EQ(contrastRatio(colour("#FFFFFF"), colour("#000000")), 21.0);
    EXPECT_NEAR(contrastRatio(colour("#767676"), colour("#FFFFFF")), 4.54, 0.01);
}

// Every colour a tags file can name is readable in the dark and on paper, keeps its hue
// family, and is left alone on paper when it already reads there.
TEST(SchemeColours, EveryNamedColourReadsInEveryScheme) {
    Rgb dark = colour(kDarkBackground), white = colour("#FFFFFF");
    for (const ColourName& named : colourNames) {
        Rgb light = colour(named.value);
        Rgb inDark = darkCounterpart(light), inPrint = printCounterpart(light);
        EXPECT_GE(contrastRatio(inDark, dark), kMinimumContrast) << named.name << " -> " << text(inDark);
        EXPECT_GE(contrastRatio(inPrint, white), kMinimumContrast) << named.name << " -> " << text(inPrint);
        if (contrastRatio(light, white) >= kMinimumContrast) {
            EXPECT_EQ(text(inPrint), text(light)) << named.name;
        }
        // The strongest channel stays the strongest (or ties): blue stays blue, red red.
        int top = light.r >= light.g && light.r >= light.b ? light.r : light.g >= light.b ? light.g : light.b;
        if (top != light.r || top != light.g || top != light.b) {
            int darkTop = inDark.r >= inDark.g && inDark.r >= inDark.b ? 0 : inDark.g >= inDark.b ? 1 : 2;
            const int channels[] = {light.r, light.g, light.b};
            EXPECT_EQ(channels[darkTop], top) << named.name << " -> " << text(inDark);
        }
    }
}

TEST(SchemeColours, DarkKeepsTheOrderOfLightness) {
    // darkred is darker than red in the light scheme, and stays so in the dark one.
    Rgb bg = colour(kDarkBackground);
    EXPECT_LT(contrastRatio(darkCounterpart(colour("#990000")), bg),
              contrastRatio(darkCounterpart(colour("#FF0000")), bg));
    EXPECT_EQ(text(darkCounterpart(colour("#FFFFFF"))), "#FFFFFF");
}

}  // namespace
