// Contrast of colours as WCAG 2.x measures it (relative luminance, ratios from 1:1 to 21:1), and
// the derivation that keeps a brand colour where it reads and moves it only as far as needed where
// it does not.
#pragma once

#include <QColor>

namespace quenbal::shell {

// Text and thin strokes need 4.5:1 against what is behind them; icons, underlines and other marks
// 3:1.
inline constexpr double kContrastText = 4.5;
inline constexpr double kContrastMark = 3.0;

// WCAG relative luminance of the colour's sRGB channels (alpha ignored), 0 (black) to 1 (white).
double RelativeLuminance(const QColor& color);
// (L1 + 0.05) / (L2 + 0.05) with L1 the lighter; 1 when either colour is invalid.
double ContrastRatio(const QColor& a, const QColor& b);

// `color` when it reaches `minimum` against `background`; otherwise the same hue and saturation
// with the lightness moved (away from the background's) by the least amount that reaches it, or
// white or black when nothing of that hue does. An invalid colour or background gives `color`.
QColor ReadableOn(const QColor& color, const QColor& background, double minimum);

// The colour of the keyboard's focus ring drawn over something filled with `under`: the look's
// focus blue where it shows 3:1, else black or white.
QColor FocusRingOn(const QColor& under);

// The caption colour on a button filled with `fill`: `preferred` when it reaches 4.5:1 on it,
// otherwise black or white, whichever contrasts more.
QColor CaptionOn(const QColor& fill, const QColor& preferred);

}  // namespace quenbal::shell
