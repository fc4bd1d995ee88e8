/*
 * Measures WCAG contrast and derives readable colours from it. RelativeLuminance linearises the
 * sRGB channels and weights them, and ContrastRatio compares two luminances. ReadableOn,
 * FocusRingOn and CaptionOn use that ratio to keep a colour or replace it. ReadableOn does so by a
 * binary search on HSL lightness through WithLightness.
 */
#include "shell/contrast.h"

#include <cmath>

namespace quenbal::shell {

namespace {

double Linear(double channel) {
    // The inverse sRGB transfer curve; for example a channel of 0.5 becomes about 0.214.
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

QColor WithLightness(const QColor& color, double lightness) {
    QColor hsl = color.toHsl();
    const float hue = hsl.hslHueF();
    // A grey reports hue -1, which is clamped to 0 so fromHslF gets a valid hue; alpha is kept.
    QColor moved = QColor::fromHslF(hue < 0 ? 0.0f : hue, hsl.hslSaturationF(), static_cast<float>(lightness),
                                    color.alphaF());
    return moved.toRgb();
}

}  // namespace

double RelativeLuminance(const QColor& color) {
    const QColor rgb = color.toRgb();
    return 0.2126 * Linear(rgb.redF()) + 0.7152 * Linear(rgb.greenF()) + 0.0722 * Linear(rgb.blueF());
}

double ContrastRatio(const QColor& a, const QColor& b) {
    if (!a.isValid() || !b.isValid()) {
        return 1.0;
    }
    const double la = RelativeLuminance(a);
    const double lb = RelativeLuminance(b);
    // White against black gives (1 + 0.05) / (0 + 0.05) = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor ReadableOn(const QColor& color, const QColor& background, double minimum) {
    if (!color.isValid() || !background.isValid() || ContrastRatio(color, background) >= minimum) {
        return color;
    }
    // Lighter on a dark background, darker on a light one; whichever way can reach the ratio.
    const bool lighter = ContrastRatio(Qt::white, background) >= ContrastRatio(Qt::black, background);
    const double start = color.toHsl().lightnessF();
    double reads = lighter ? 1.0 : 0.0;
    // Lightness 1 or 0 is pure white or black, so if that end fails no lightness of the hue can
    // pass.
    if (ContrastRatio(WithLightness(color, reads), background) < minimum) {
        return lighter ? QColor(Qt::white) : QColor(Qt::black);
    }
    // The least move that reaches the ratio: contrast grows steadily along the way.
    double fails = start;
    // Each step halves the interval between the failing start and the passing end. `reads` always
    // stays on the passing side, so the result reaches the ratio.
    for (int step = 0; step < 24; ++step) {
        const double middle = (fails + reads) / 2;
        if (ContrastRatio(WithLightness(color, middle), background) >= minimum) {
            reads = middle;
        } else {
            fails = middle;
        }
    }
    return WithLightness(color, reads);
}

QColor FocusRingOn(const QColor& under) {
    const QColor focus(0x6C, 0xB4, 0xFF);
    // An invalid colour underneath keeps the focus blue.
    if (!under.isValid() || ContrastRatio(focus, under) >= kContrastMark) {
        return focus;
    }
    return ContrastRatio(Qt::black, under) >= ContrastRatio(Qt::white, under) ? QColor(Qt::black)
                                                                              : QColor(Qt::white);
}

QColor CaptionOn(const QColor& fill, const QColor& preferred) {
    // Otherwise black or white is used, whichever contrasts more; a tie goes to black.
    if (preferred.isValid() && ContrastRatio(preferred, fill) >= kContrastText) {
        return preferred;
    }
    return ContrastRatio(Qt::black, fill) >= ContrastRatio(Qt::white, fill) ? QColor(Qt::black)
                                                                            : QColor(Qt::white);
}

}  // namespace quenbal::shell
