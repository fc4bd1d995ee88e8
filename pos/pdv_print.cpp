#include "pos/pdv_print.h"

#include <QFont>
#include <cmath>

#include "common/formatting.h"
#include "shell/colors.h"

namespace quenbal::pos {

namespace {

struct SlipLine {
    int top;
    int size;
    bool bold;
    QString text;
};

constexpr qreal kCentreX = 280;
constexpr qreal kBottom = 50;
constexpr int kQrTop = 230;
constexpr int kQrSide = 280;
constexpr int kQrOffset = 149;

QString Hyphens() {
    return QString(39, QLatin1Char('-'));
}

}  // namespace

QString PrintedAmountLine(const QString& shownAmount) {
    QString digits = shownAmount;
    digits.remove(QLatin1Char('.'));
    const double value = ParseDecimalBr(digits.toStdString()).value_or(0.0);
    return QStringLiteral("Valor: R$ ") + QString::fromStdString(FormatMoney(value));
}

void PaintQrCodeSlip(QPainter& painter, const QRect& page, const QString& shownAmount, const QImage& qrCode) {
    const SlipLine lines[] = {
        {0, 36, true, QStringLiteral("[COBRANÇA VIA PIX GERADA]")},
        {80, 30, true, Hyphens()},
        {160, 26, false, QStringLiteral("Escaneie o QRCode abaixo para")},
        {240, 26, false, QStringLiteral("efetuar o pagamento")},
        {320, 30, true, Hyphens()},
        {380, 28, true, PrintedAmountLine(shownAmount)},
    };
    painter.save();
    painter.setOpacity(1.0);
    painter.setPen(Qt::black);
    // The design's rectangles have no width; the text wraps within the widest band around x = 280
    // that stays on the page, centred on the same point.
    const qreal half = std::max<qreal>(1.0, std::min(kCentreX, page.width() - kCentreX));
    for (const SlipLine& line : lines) {
        QFont font = shell::DefaultFont(line.size);
        font.setBold(line.bold);
        painter.setFont(font);
        const qreal centreY = (line.top + kBottom) / 2.0;
        const QRectF band(kCentreX - half, centreY - page.height(), 2 * half, 2.0 * page.height());
        painter.drawText(band, Qt::AlignCenter | Qt::TextWordWrap, line.text);
    }
    painter.restore();

    if (!qrCode.isNull()) {
        painter.save();
        painter.setOpacity(1.0);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        const int left = static_cast<int>(std::lround(page.width() / 2.0)) - kQrOffset;
        painter.drawImage(QRect(left, kQrTop, kQrSide, kQrSide), qrCode);
        painter.restore();
    }
}

}  // namespace quenbal::pos
