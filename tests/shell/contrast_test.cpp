#include "shell/contrast.h"

#include <gtest/gtest.h>

#include <QColor>
#include <cmath>

#include "shell/colors.h"

namespace quenbal::shell {
namespace {

const QColor kBlack(Qt::black);
const QColor kPanel = QColor::fromRgba(palette::Panel);

TEST(Contrast, LuminanceAndRatiosFollowWcag) {
    EXPECT_DOUBLE_EQ(RelativeLuminance(Qt::white), 1.0);
    EXPECT_DOUBLE_EQ(RelativeLuminance(Qt::black), 0.0);
    EXPECT_NEAR(RelativeLuminance(QColor("#7F7F7F")), 0.212, 0.001);
    EXPECT_NEAR(ContrastRatio(Qt::white, Qt::black), 21.0, 1e-9);
    EXPECT_NEAR(ContrastRatio(Qt::black, Qt::white), 21.0, 1e-9);  // order does not matter
    EXPECT_DOUBLE_EQ(ContrastRatio(QColor(), Qt::black), 1.0);
}

// Each brand colour painted on the black background, as text (4.5:1) and as a mark (3:1), and as
// the fill of a button whose caption would be the design's dark panel colour.
TEST(Contrast, TheBrandIsKeptWhereItReadsAndMovedOnlyAsFarAsNeeded) {
    struct Case {
        const char* brand;
        bool readsAsText;  // as published, on black
        bool readsAsMark;
        QRgb caption;  // on a button filled with the brand colour
    };
    const Case cases[] = {
        {"#FFD700", true, true, palette::Panel}, {"#1A2B3C", false, false, 0xFFFFFFFF},
        {"#FFFFFF", true, true, palette::Panel}, {"#000000", false, false, 0xFFFFFFFF},
        {"#7F7F7F", true, true, 0xFF000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.brand);
        const QColor brand(c.brand);
        for (const auto& [minimum, reads] :
             {std::pair{kContrastText, c.readsAsText}, std::pair{kContrastMark, c.readsAsMark}}) {
            const QColor shown = ReadableOn(brand, kBlack, minimum);
            EXPECT_GE(ContrastRatio(shown, kBlack), minimum);
            if (reads) {
                EXPECT_EQ(shown, brand) << "kept as published";
                continue;
            }
            // The same colour family, lightened just enough: 1 % less lightness would not read.
            EXPECT_EQ(shown.toHsl().hslHue(), brand.toHsl().hslHue());
            EXPECT_GT(shown.lightnessF(), brand.lightnessF());
            QColor less = shown.toHsl();
            less.setHslF(less.hslHueF() < 0 ? 0 : less.hslHueF(), less.hslSaturationF(),
                         less.lightnessF() - 0.01f);
            EXPECT_LT(ContrastRatio(less, kBlack), minimum) << "moved further than needed";
        }
        EXPECT_EQ(CaptionOn(brand, kPanel).rgba(), c.caption);
    }
    // The brand's own caption colour wins wherever it reads.
    EXPECT_EQ(CaptionOn(QColor("#1A2B3C"), QColor("#FFD700")), QColor("#FFD700"));
    // An unreadable brand colour changes nothing.
    EXPECT_FALSE(ReadableOn(QColor(), kBlack, kContrastText).isValid());
    EXPECT_FALSE(ReadableOn(ColorFromText(u"not a colour"), kBlack, kContrastText).isValid());
}

TEST(Contrast, OnALightBackgroundTheColourDarkens) {
    const QColor shown = ReadableOn(QColor("#FFD700"), Qt::white, kContrastMark);
    EXPECT_GE(ContrastRatio(shown, Qt::white), kContrastMark);
    EXPECT_LT(shown.lightnessF(), QColor("#FFD700").lightnessF());
}

TEST(Contrast, TheFocusRingShowsOnWhateverItIsDrawnOver) {
    for (const char* under : {"#000000", "#1F2630", "#FFD700", "#FFFFFF", "#6CB4FF", "#1A2B3C"}) {
        SCOPED_TRACE(under);
        EXPECT_GE(ContrastRatio(FocusRingOn(QColor(under)), QColor(under)), kContrastMark);
    }
}

}  // namespace
}  // namespace quenbal::shell
