/*
 * Turns a light scheme colour into its dark and print counterparts by changing lightness while
 * keeping the hue. A colour goes from 8-bit sRGB through linear light to OKLab, where a search
 * tries one lightness after another; each candidate comes back as 8-bit sRGB with its chroma cut
 * to what fits, and its contrast against the background decides whether the search stops. The
 * functions share nothing but constants.
 */
#include "emit/scheme_colours.h"

#include <cmath>

const char* const kLightBackground = "#FFFFFF";
const char* const kLightText = "#000000";
const char* const kDarkBackground = "#1E1E1E";
const char* const kDarkText = "#D4D4D4";

namespace {

constexpr double kLightnessStep = 0.005;

struct Lab {
    double L, a, b;
};

double linear(int channel) {
    double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

int encoded(double linearValue) {
    double c = linearValue <= 0.0031308 ? 12.92 * linearValue : 1.055 * std::pow(linearValue, 1 / 2.4) - 0.055;
    long v = std::lround(c * 255);
    return v < 0 ? 0 : v > 255 ? 255 : static_cast<int>(v);
}

double luminance(Rgb c) { return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b); }

// Björn Ottosson's OKLab, from and to linear sRGB.
Lab toLab(Rgb c) {
    double r = linear(c.r), g = linear(c.g), b = linear(c.b);
    double l = std::cbrt(0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b);
    double m = std::cbrt(0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b);
    double s = std::cbrt(0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b);
    return {0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s,
            1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s,
            0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s};
}

// Linear channels not yet clamped: a lightness and chroma that sRGB cannot show give values below
// 0 or above 1, which is how the chroma search notices them.
struct LinearRgb {
    double r, g, b;
    bool inGamut() const {
        // Accepts values that rounding leaves just outside the range; clamp01 brings them back
        // before encoding.
        constexpr double e = 1e-9;
        return r >= -e && r <= 1 + e && g >= -e && g <= 1 + e && b >= -e && b <= 1 + e;
    }
};

LinearRgb fromLab(Lab c) {
    double l = c.L + 0.3963377774 * c.a + 0.2158037573 * c.b;
    double m = c.L - 0.1055613458 * c.a - 0.0638541728 * c.b;
    double s = c.L - 0.0894841775 * c.a - 1.2914855480 * c.b;
    l = l * l * l;
    m = m * m * m;
    s = s * s * s;
    return {4.0767416621 * l - 3.3077115913 * m + 0.2309699292 * s,
            -1.2684380046 * l + 2.6097574011 * m - 0.3413193965 * s,
            -0.0041960863 * l - 0.7034186147 * m + 1.7076147010 * s};
}

double clamp01(double v) { return v < 0 ? 0 : v > 1 ? 1 : v; }

// The colour of lightness L in the hue of `hue`, with as much of its chroma as sRGB holds.
Rgb atLightness(Lab hue, double L) {
    double chroma = std::hypot(hue.a, hue.b);
    double angle = std::atan2(hue.b, hue.a);
    auto at = [&](double c) { return fromLab({L, c * std::cos(angle), c * std::sin(angle)}); };
    LinearRgb best = at(chroma);
    if (!best.inGamut()) {
        // Bisects the chroma. Zero chroma is a grey, which fits at lightness 0 to 1, and low only
        // ever moves to a chroma that fits, so the result is taken from low.
        double low = 0, high = chroma;
        for (int i = 0; i < 40; ++i) {
            double mid = (low + high) / 2;
            (at(mid).inGamut() ? low : high) = mid;
        }
        best = at(low);
    }
    return {encoded(clamp01(best.r)), encoded(clamp01(best.g)), encoded(clamp01(best.b))};
}

// From lightness L on, in steps of `step`, the first colour of that hue that reaches the
// minimum contrast against `background`.
Rgb firstReadable(Lab hue, double L, double step, Rgb background) {
    // Contrast is measured on the rounded 8-bit colour that is returned. The first step outside 0
    // to 1 is tried as pure black or white and returned whatever its contrast, so the loop ends.
    // Black on the dark background starts at 0.4 with a contrast near 1.8 and climbs to about
    // 0.62.
    for (;; L += step) {
        double bounded = L < 0 ? 0 : L > 1 ? 1 : L;
        Rgb c = atLightness(hue, bounded);
        if (contrastRatio(c, background) >= kMinimumContrast || bounded != L) return c;
    }
}

Rgb parsed(const char* text) {
    Rgb c{0, 0, 0};
    parseRgb(text, c);
    return c;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

bool parseRgb(const char* text, Rgb& colour) {
    if (text == nullptr || text[0] != '#') return false;
    int v[6];
    // A text that is too short stops here at its terminating zero, which is no hex digit, so
    // nothing past it is read. On failure colour keeps its old value.
    for (int i = 0; i < 6; ++i)
        if ((v[i] = hexValue(text[i + 1])) < 0) return false;
    if (text[7] != '\0') return false;
    colour = {v[0] * 16 + v[1], v[2] * 16 + v[3], v[4] * 16 + v[5]};
    return true;
}

void formatRgb(Rgb colour, char (&text)[8]) {
    const char hex[] = "0123456789ABCDEF";
    // Channels must lie within 0 to 255, or the index leaves the digit table; 200 gives 12 and 8,
    // "C8".
    int channels[] = {colour.r, colour.g, colour.b};
    text[0] = '#';
    for (int i = 0; i < 3; ++i) {
        text[1 + 2 * i] = hex[channels[i] >> 4];
        text[2 + 2 * i] = hex[channels[i] & 15];
    }
    text[7] = '\0';
}

double contrastRatio(Rgb a, Rgb b) {
    double la = luminance(a), lb = luminance(b);
    return la > lb ? (la + 0.05) / (lb + 0.05) : (lb + 0.05) / (la + 0.05);
}

Rgb darkCounterpart(Rgb light) {
    Lab lab = toLab(light);
    // White is always readable on the dark background, so the search ends at the latest there.
    return firstReadable(lab, 0.4 + 0.6 * lab.L, kLightnessStep, parsed(kDarkBackground));
}

Rgb printCounterpart(Rgb light) {
    Rgb white = parsed(kLightBackground);
    // A colour that is readable already is returned untouched, without the rounding of a trip
    // through OKLab.
    if (contrastRatio(light, white) >= kMinimumContrast) return light;
    return firstReadable(toLab(light), toLab(light).L, -kLightnessStep, white);
}
