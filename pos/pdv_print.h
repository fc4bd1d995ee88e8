// The QR-code slip the point-of-sale window prints: six centred text lines above the QR image.
#pragma once

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QString>
#include <vector>

namespace quenbal::pos {

inline constexpr const char* kPrintJobTitle = "QuenBal - Pix instantâneo";

// "Valor: R$ " and the shown amount read back the Brazilian way (points dropped), formatted again.
QString PrintedAmountLine(const QString& shownAmount);

// The slip is laid out for a page 560 points wide: every text line is centred on x = 280 and on the
// middle between its top and 50, and the image goes into the 280-point square whose left edge is at
// round(page width / 2) - 149 and whose top is at 230. A narrower page (a 58 or 80 mm receipt roll)
// gets the whole slip scaled down to its width. A line never leaves the page: one that would (the
// heading wraps at its design size) gets a smaller font until it fits, and is moved down only when
// even the smallest font does not.
inline constexpr int kSlipDesignWidth = 560;

struct SlipLine {
    QString text;
    QFont font;
    QRectF block;  // where the (wrapped) text lands, in slip coordinates
    QRectF area;   // the rectangle it is drawn in, centred, as wide as the page allows
};
struct SlipLayout {
    qreal scale = 1;  // slip coordinates to page coordinates
    QRectF page;      // the page in slip coordinates
    QRect qrCode;     // the image's square, in slip coordinates
    std::vector<SlipLine> lines;
};
SlipLayout LayOutQrCodeSlip(const QRect& page, const QString& shownAmount);

// Draws the slip on a page whose printable area is `page` (points).
void PaintQrCodeSlip(QPainter& painter, const QRect& page, const QString& shownAmount, const QImage& qrCode);

}  // namespace quenbal::pos
