#include "sandbox/qr_png.h"

#include <qrencode.h>

#include <QBuffer>
#include <QImage>
#include <memory>

namespace quenbal::sandbox {

std::string RenderQrPng(std::string_view text, int moduleSize, int quietZone) {
    if (text.empty() || moduleSize < 1 || quietZone < 0) {
        return {};
    }
    const std::string data(text);
    std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeString8bit(data.c_str(), 0, QR_ECLEVEL_M), &QRcode_free);
    if (!code) {
        return {};
    }
    const int modules = code->width;
    const int side = (modules + 2 * quietZone) * moduleSize;
    QImage image(side, side, QImage::Format_Grayscale8);
    image.fill(255);
    for (int y = 0; y < modules; ++y) {
        for (int x = 0; x < modules; ++x) {
            if ((code->data[y * modules + x] & 1) == 0) {
                continue;
            }
            const int left = (x + quietZone) * moduleSize;
            const int top = (y + quietZone) * moduleSize;
            for (int row = top; row < top + moduleSize; ++row) {
                uchar* line = image.scanLine(row);
                std::fill(line + left, line + left + moduleSize, uchar{0});
            }
        }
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
