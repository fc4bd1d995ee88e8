// The QR-code slip the point-of-sale window prints: six centred text lines above the QR image.
#pragma once

#include <QImage>
#include <QPainter>
#include <QRect>
#include <QString>

namespace quenbal::pos {

inline constexpr const char* kPrintJobTitle = "QuenBal - Pix instantâneo";

// "Valor: R$ " and the shown amount read back the Brazilian way (points dropped), formatted again.
QString PrintedAmountLine(const QString& shownAmount);

// Draws the slip on a page whose printable area is `page` (points). Every text line is centred on
// x = 280 and on the middle between its top and 50; the image goes into the 280-point square whose
// left edge is at round(page width / 2) - 149 and whose top is at 230.
void PaintQrCodeSlip(QPainter& painter, const QRect& page, const QString& shownAmount, const QImage& qrCode);

}  // namespace quenbal::pos
