/*
 * Lays out and paints the printed QR-code slip. LayOutQrCodeSlip picks a scale that shrinks the
 * 560-wide design onto a narrower page, places the image square, and for each of six fixed lines
 * measures its wrapped block, stepping the font down until the block lies on the page.
 * PaintQrCodeSlip takes that layout, applies the scale and draws the lines and then the image. The
 * layout takes no painter, so its result can be checked on its own.
 */
#include "pos/pdv_print.h"

#include <QFont>
#include <QFontMetricsF>
#include <cmath>

#include "common/formatting.h"
#include "shell/colors.h"

namespace quenbal::pos {

namespace {

// `top` is the design height that, averaged with kBottom, gives the line's vertical centre; `size`
// is its first font size before any shrinking.
struct LineSpec {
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
constexpr int kSmallestFont = 8;
constexpr int kTextFlags = Qt::AlignCenter | Qt::TextWordWrap;

QString Hyphens() {
    return QString(39, QLatin1Char('-'));
}

// The block `text` takes when centred on `centre` within `band` wide.
QRectF Block(const QFont& font, const QString& text, QPointF centre, qreal band) {
    const QFontMetricsF metrics(font);
    // The area is as wide as the band but 200000 tall, so boundingRect wraps only on width and
    // never cuts the text's height.
    const QRectF area(centre.x() - band / 2, centre.y() - 1e5, band, 2e5);
    const QRectF used = metrics.boundingRect(area, kTextFlags, text);
    // The horizontal place comes from boundingRect's centring; the vertical one is set again so
    // the block's middle sits on centre.y.
    return QRectF(used.left(), centre.y() - used.height() / 2, used.width(), used.height());
}

bool Inside(const QRectF& block, const QRectF& page) {
    // Half a point of slack at the sides lets a block that just touches the page edge count as
    // inside.
    return block.top() >= page.top() && block.bottom() <= page.bottom() &&
           block.left() >= page.left() - 0.5 && block.right() <= page.right() + 0.5;
}

}  // namespace

QString PrintedAmountLine(const QString& shownAmount) {
    QString digits = shownAmount;
    digits.remove(QLatin1Char('.'));
    // For example, "1.234,56" loses its points to become "1234,56", which is read as 1234.56 and
    // formatted again; text that does not parse prints as zero.
    const double value = ParseDecimalBr(digits.toStdString()).value_or(0.0);
    return QStringLiteral("Valor: R$ ") + QString::fromStdString(FormatMoney(value));
}

SlipLayout LayOutQrCodeSlip(const QRect& page, const QString& shownAmount) {
    SlipLayout layout;
    // For example, a page 280 wide gives a scale of 0.5 and a slip page 560 wide; a page at least
    // 560 wide, or zero wide, keeps a scale of 1.
    layout.scale = page.width() > 0 && page.width() < kSlipDesignWidth
                       ? static_cast<qreal>(page.width()) / kSlipDesignWidth
                       : 1.0;
    layout.page = QRectF(0, 0, page.width() / layout.scale, page.height() / layout.scale);
    // On a 560-wide slip page, left = 280 - 149 = 131, so the square spans x 131 to 411.
    const int left = static_cast<int>(std::lround(layout.page.width() / 2.0)) - kQrOffset;
    layout.qrCode = QRect(left, kQrTop, kQrSide, kQrSide);

    const LineSpec specs[] = {
        {0, 36, true, QStringLiteral("[COBRANÇA VIA PIX GERADA]")},
        {80, 30, true, Hyphens()},
        {160, 26, false, QStringLiteral("Escaneie o QRCode abaixo para")},
        {240, 26, false, QStringLiteral("efetuar o pagamento")},
        {320, 30, true, Hyphens()},
        {380, 28, true, PrintedAmountLine(shownAmount)},
    };
    // The text wraps within the widest band around x = 280 that stays on the page.
    const qreal half = std::max<qreal>(1.0, std::min(kCentreX, layout.page.width() - kCentreX));
    // After scaling, a slip page is never narrower than 560, so half is 280 and the band is 560;
    // only a zero-width page gives half = 1.
    for (const LineSpec& spec : specs) {
        // The heading (top 0) is centred at y 25, and the amount line (top 380) at y 215.
        const QPointF centre(kCentreX, (spec.top + kBottom) / 2.0);
        QFont font = shell::DefaultFont(spec.size);
        font.setBold(spec.bold);
        QRectF block = Block(font, spec.text, centre, 2 * half);
        // The font shrinks one size at a time, from the design size minus one down to 8, and stops
        // at the first size whose block fits.
        for (int size = spec.size - 1; !Inside(block, layout.page) && size >= kSmallestFont; --size) {
            font.setPixelSize(size);
            block = Block(font, spec.text, centre, 2 * half);
        }
        // Only a block that is still above the page at the smallest size is moved; one that spills
        // at the bottom or sides stays where it is.
        if (block.top() < layout.page.top()) {
            block.moveTop(layout.page.top());
        }
        // The drawing area spans the whole band, and drawText centres within it using the same
        // flags that measured the block, so the text lands on the block.
        const QRectF area(centre.x() - half, block.top(), 2 * half, block.height());
        layout.lines.push_back({spec.text, font, block, area});
    }
    return layout;
}

void PaintQrCodeSlip(QPainter& painter, const QRect& page, const QString& shownAmount, const QImage& qrCode) {
    const SlipLayout layout = LayOutQrCodeSlip(page, shownAmount);
    painter.save();
    painter.scale(layout.scale, layout.scale);
    painter.setOpacity(1.0);
    painter.setPen(Qt::black);
    for (const SlipLine& line : layout.lines) {
        painter.setFont(line.font);
        painter.drawText(line.area, kTextFlags, line.text);
    }
    // With a null image the square stays blank, and the text still prints.
    if (!qrCode.isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter.drawImage(layout.qrCode, qrCode);
    }
    // Restoring undoes the scale, font, pen, opacity and render hint set above.
    painter.restore();
}

}  // namespace quenbal::pos
