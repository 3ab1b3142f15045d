#pragma once
// The colours of the "-modern" stylesheet's other schemes, derived from the colour a kind
// has in the light scheme (the tags file's, or the built-in one), so that one tags file
// styles every scheme and a reader's text always stands out from its background.
//
// Dark: the colour of the same hue in OKLab (a perceptual space, where lightness is what
// the eye sees) with its lightness L mapped from [0, 1] onto [0.4, 1], L' = 0.4 + 0.6 L.
// Dark colours become light, light ones stay light, and the order of lightness, which
// tells kinds of one hue apart, is kept. Chroma is lowered as far as sRGB requires at
// that lightness; if the result still falls short of kMinimumContrast against
// kDarkBackground, L' is raised in steps of 0.005 until it reaches it.
// Print: the colour as it is when it reaches kMinimumContrast on white; otherwise L is
// lowered in the same steps, hue kept, until it does.

/// An sRGB colour, 0 to 255 a channel.
struct Rgb {
    int r, g, b;
};

/// WCAG AA for text: what every kind's colour reaches against its background.
constexpr double kMinimumContrast = 4.5;

/// The backgrounds and the text colours of the schemes, "#RRGGBB".
extern const char* const kLightBackground;
extern const char* const kLightText;
extern const char* const kDarkBackground;
extern const char* const kDarkText;

/// "#RRGGBB" (either case) as a colour; false for anything else.
bool parseRgb(const char* text, Rgb& colour);
/// "#RRGGBB" in upper case and a terminating zero.
void formatRgb(Rgb colour, char (&text)[8]);
/// The WCAG contrast ratio of two colours, 1 to 21.
double contrastRatio(Rgb a, Rgb b);
/// The colour of the dark scheme for a light scheme colour.
Rgb darkCounterpart(Rgb light);
/// The colour a printed page uses for a light scheme colour.
Rgb printCounterpart(Rgb light);
