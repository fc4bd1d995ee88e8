// Colours and font of the look, and the text-to-colour conversion the screens and brand settings use.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringView>

namespace quenbal::shell {

// Reads "$AARRGGBB" (the notation of the brand settings), "#RRGGBB", "#AARRGGBB", "#RGB" and colour
// names in any case ("GOLD", "gold", "claGold"). An unreadable text gives an invalid colour.
QColor ColorFromText(QStringView text);

// "$AARRGGBB" with upper-case hex digits; the inverse of ColorFromText for opaque and translucent
// colours alike.
QString ColorToText(const QColor& color);

// The family the screens are laid out with: $QUENBAL_FONT when set (a user's choice, or the tests'
// second, wider family), else Roboto, which the program's package depends on.
QString FontFamily();
// The sans-serif font of the look at `pixelSize`: FontFamily(), then fallbacks should it be missing.
QFont DefaultFont(int pixelSize = 14);

// The palette of the dark look.
namespace palette {
inline constexpr QRgb Background = 0xFF000000;
inline constexpr QRgb Panel = 0xFF1F2630;
inline constexpr QRgb Button = 0xFF2E3740;
inline constexpr QRgb ButtonBorder = 0xFF3A4550;
inline constexpr QRgb Text = 0xFFF1F5FE;
inline constexpr QRgb TextMuted = 0xFF9AA4B2;
inline constexpr QRgb Brand = 0xFFFED700;  // design gold; tag-80 elements take the brand colour
inline constexpr QRgb Danger = 0xFFD64541;
inline constexpr QRgb Success = 0xFF2EBD6B;
inline constexpr QRgb Warning = 0xFFF5A623;
inline constexpr QRgb White = 0xFFFFFFFF;
}  // namespace palette

}  // namespace quenbal::shell
