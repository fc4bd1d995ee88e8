// The QR-code slip on the pages it meets: A4 and the 80 mm and 58 mm receipt rolls.
#include <gtest/gtest.h>

#include <QDir>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include "pos/pdv_print.h"
#include "tests/support/qt_app.h"

namespace quenbal::pos {
namespace {

struct Page {
    const char* name;
    QSize points;
};
// Widths in points (1/72 inch); a roll is as long as the slip needs.
const Page kPages[] = {
    {"A4", {595, 842}},
    {"80mm", {227, 600}},
    {"58mm", {164, 600}},
};

QImage Checkerboard() {
    QImage image(29, 29, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            image.setPixel(x, y, (x + y) % 2 ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
        }
    }
    return image;
}

// Dark pixels in `rows` of the page.
int DarkIn(const QImage& page, int top, int bottom) {
    int count = 0;
    for (int y = std::max(0, top); y <= std::min(bottom, page.height() - 1); ++y) {
        for (int x = 0; x < page.width(); ++x) {
            count += qGray(page.pixel(x, y)) < 128 ? 1 : 0;
        }
    }
    return count;
}

TEST(QrCodeSlip, EveryLineStaysOnThePageAndKeepsItsCentre) {
    test::EnsureApplication();
    for (const Page& size : kPages) {
        SCOPED_TRACE(size.name);
        const QRect page(QPoint(0, 0), size.points);
        const SlipLayout layout = LayOutQrCodeSlip(page, QStringLiteral("1.234.567,89"));
        ASSERT_EQ(layout.lines.size(), 6u);
        EXPECT_LE(layout.page.width() * layout.scale, page.width() + 0.5);
        for (const SlipLine& line : layout.lines) {
            SCOPED_TRACE(line.text.toStdString());
            EXPECT_GE(line.block.top(), 0);
            EXPECT_LE(line.block.bottom(), layout.page.height());
            EXPECT_GE(line.block.left(), -0.5);
            EXPECT_LE(line.block.right(), layout.page.width() + 0.5);
            EXPECT_NEAR(line.block.center().x(), 280, 1.0);  // centred on its point
        }
        // The heading no longer wraps into a block that starts above the page: one line.
        const SlipLine& heading = layout.lines.front();
        EXPECT_LT(heading.block.height(), 1.5 * QFontMetricsF(heading.font).lineSpacing());
        EXPECT_NEAR(heading.block.center().y(), 25, 1.0);
        EXPECT_TRUE(QRectF(QPointF(0, 0), layout.page.size()).contains(QRectF(layout.qrCode)));
    }
}

TEST(QrCodeSlip, RenderedPagesShowTheWholeHeading) {
    test::EnsureApplication();
    const QString folder = QString::fromUtf8(QUENBAL_SCREENSHOT_DIR);
    QDir().mkpath(folder);
    for (const Page& size : kPages) {
        SCOPED_TRACE(size.name);
        QImage page(size.points * 2, QImage::Format_ARGB32_Premultiplied);  // 144 dpi
        page.fill(Qt::white);
        {
            QPainter painter(&page);
            painter.scale(2, 2);
            PaintQrCodeSlip(painter, QRect(QPoint(0, 0), size.points), QStringLiteral("12,50"),
                            Checkerboard());
        }
        page.save(folder + QStringLiteral("/pos_slip_%1.png").arg(QString::fromUtf8(size.name)));
        const qreal scale = std::min<qreal>(1.0, size.points.width() / qreal(kSlipDesignWidth)) * 2;
        // Ink of the heading around y = 25, and none cut at the top edge of the page.
        EXPECT_GT(DarkIn(page, qRound(15 * scale), qRound(35 * scale)), 0);
        EXPECT_EQ(DarkIn(page, 0, 1), 0);
        // Nothing is drawn off the right edge: the last columns stay white.
        int edge = 0;
        for (int y = 0; y < page.height(); ++y) {
            edge += qGray(page.pixel(page.width() - 1, y)) < 128 ? 1 : 0;
        }
        EXPECT_EQ(edge, 0);
        // The QR square is there, scaled with the slip.
        EXPECT_GT(DarkIn(page, qRound(240 * scale), qRound(500 * scale)), 1000 * scale);
    }
}

}  // namespace
}  // namespace quenbal::pos
