/*
 * Draws `text` as a QR image through DesenharQrCode and encodes that image as PNG bytes in an
 * in-memory buffer.
 */
#include "sandbox/qr_png.h"

#include <QBuffer>
#include <QImage>

#include "shell/qr_code.h"

namespace quenbal::sandbox {

std::string RenderQrPng(std::string_view text, int moduleSize, int quietZone) {
    const QImage image = DesenharQrCode(text, moduleSize, quietZone);
    // An empty string stands both for text that yields no image here and for a PNG save that fails
    // below.
    if (image.isNull()) {
        return {};
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) {
        return {};
    }
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

}  // namespace quenbal::sandbox
