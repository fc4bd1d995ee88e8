/*
 * Renders text as a grayscale QR image using libqrencode: it encodes the bytes, then paints each
 * dark module as a moduloPx-square black block on a white canvas. The canvas is widened by the
 * quiet zone on every side.
 */
#include "shell/qr_code.h"

#include <qrencode.h>

#include <algorithm>
#include <memory>
#include <string>

namespace quenbal {

QImage DesenharQrCode(std::string_view texto, int moduloPx, int zonaQuieta) {
    if (texto.empty() || moduloPx < 1 || zonaQuieta < 0) {
        return {};
    }
    const std::string dados(texto);
    // Version 0 lets the library choose the smallest symbol that fits at level M; a null result,
    // such as for text too long, yields the null image.
    std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeString8bit(dados.c_str(), 0, QR_ECLEVEL_M), &QRcode_free);
    if (!code) {
        return {};
    }
    const int modulos = code->width;
    // For a 21-module symbol with the defaults of 4 and 8: (21 + 2 * 4) * 8 = 232 pixels a side.
    const int lado = (modulos + 2 * zonaQuieta) * moduloPx;
    QImage imagem(lado, lado, QImage::Format_Grayscale8);
    imagem.fill(255);
    for (int y = 0; y < modulos; ++y) {
        for (int x = 0; x < modulos; ++x) {
            // Only the lowest bit of each libqrencode data byte marks a dark module.
            if ((code->data[y * modulos + x] & 1) == 0) {
                continue;
            }
            const int esquerda = (x + zonaQuieta) * moduloPx;
            const int topo = (y + zonaQuieta) * moduloPx;
            for (int linha = topo; linha < topo + moduloPx; ++linha) {
                uchar* pixels = imagem.scanLine(linha);
                std::fill(pixels + esquerda, pixels + esquerda + moduloPx, uchar{0});
            }
        }
    }
    return imagem;
}

}  // namespace quenbal
