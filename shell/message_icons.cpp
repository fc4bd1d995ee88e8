/*
 * Turns an icon index into a name and into a raster image. Each of the indices 0 to 2 picks one of
 * three built-in vector pictures, which QSvgRenderer draws onto a transparent square sized for the
 * screen's pixel density. Any other index gives an empty name and a null image.
 */
#include "shell/message_icons.h"

#include <QPainter>
#include <QSvgRenderer>
#include <cmath>

namespace quenbal::shell {

namespace {

// 54 by 54 pictures: a filled disc with a white mark.
constexpr const char* kConfirmation =
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 54 54">
<circle cx="27" cy="27" r="26" fill="#2EBD6B"/>
<path d="M15.5 27.8 L23.6 35.6 L38.8 19.6" fill="none" stroke="#FFFFFF" stroke-width="5"
 stroke-linecap="round" stroke-linejoin="round"/></svg>)";

constexpr const char* kError =
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 54 54">
<circle cx="27" cy="27" r="26" fill="#D64541"/>
<path d="M18.5 18.5 L35.5 35.5 M35.5 18.5 L18.5 35.5" fill="none" stroke="#FFFFFF" stroke-width="5"
 stroke-linecap="round"/></svg>)";

constexpr const char* kWarning =
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 54 54">
<circle cx="27" cy="27" r="26" fill="#F5A623"/>
<path d="M27 14.5 L27 30.5" fill="none" stroke="#FFFFFF" stroke-width="5.5" stroke-linecap="round"/>
<circle cx="27" cy="39.5" r="3.4" fill="#FFFFFF"/></svg>)";

}  // namespace

QString MessageIconName(int index) {
    switch (index) {
        case 0:
            return QStringLiteral("mtConfirmation");
        case 1:
            return QStringLiteral("mtError");
        case 2:
            return QStringLiteral("mtWarning");
        default:
            return {};
    }
}

QImage MessageIcon(int index, int size, qreal devicePixelRatio) {
    const char* svg = nullptr;
    switch (index) {
        case 0:
            svg = kConfirmation;
            break;
        case 1:
            svg = kError;
            break;
        case 2:
            svg = kWarning;
            break;
        default:
            return {};
    }
    // A zero or negative ratio counts as 1.
    const qreal ratio = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    // The device pixels are the size times the ratio, rounded and at least 1. Size 54 at ratio 1.5
    // gives 81, and size 21 at ratio 1.5 gives lround(31.5) = 32.
    const int pixels = std::max(1, static_cast<int>(std::lround(size * ratio)));
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QSvgRenderer renderer{QByteArray(svg)};
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    renderer.render(&painter, QRectF(0, 0, pixels, pixels));
    painter.end();
    // Tagging the image with the ratio makes painters draw it at `size` logical pixels, so the
    // 81-pixel image of the example covers 54.
    image.setDevicePixelRatio(ratio);
    return image;
}

}  // namespace quenbal::shell
