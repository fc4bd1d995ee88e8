// QR-code pictures of PIX payloads, as PNG bytes.
#pragma once

#include <string>
#include <string_view>

namespace quenbal::sandbox {

// PNG of `text` encoded as a QR code (error correction M, byte mode), `moduleSize` pixels per module
// and a quiet zone of `quietZone` modules around it. Empty when the text cannot be encoded.
// Needs no Qt application object.
std::string RenderQrPng(std::string_view text, int moduleSize = 8, int quietZone = 4);

}  // namespace quenbal::sandbox
