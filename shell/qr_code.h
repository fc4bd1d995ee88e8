// A text drawn as a QR code, here on this machine: error correction level M, byte mode, black
// modules on white with a quiet zone around them. Needs Qt's image classes only (no application
// object, any thread), so the sandbox platform draws its pictures with it too.
#pragma once

#include <QImage>
#include <string_view>

namespace quenbal {

inline constexpr int kQrModuloPx = 8;
inline constexpr int kQrZonaQuieta = 4;

// Null when the text is empty or too long for a QR code.
QImage DesenharQrCode(std::string_view texto, int moduloPx = kQrModuloPx, int zonaQuieta = kQrZonaQuieta);

}  // namespace quenbal
