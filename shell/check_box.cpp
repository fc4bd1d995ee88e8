/*
 * Paints the look's check box by hand. A 20-pixel rounded square sits vertically centred at the
 * left. It is filled with the check colour and a tick when checked, and outlined in the muted
 * colour when not. A focus ring surrounds it while it has keyboard focus, and the caption sits 10
 * pixels to its right. The whole widget rectangle counts as the clickable area.
 */
#include "shell/check_box.h"

#include <QPainter>
#include <QPainterPath>

#include "shell/colors.h"

namespace quenbal::shell {

namespace {
// Side of the square in pixels; kGap is the space between the square and the caption.
constexpr int kBox = 20;
constexpr int kGap = 10;
}  // namespace

TCheckBox::TCheckBox(const QString& caption, QWidget* parent)
    : QCheckBox(caption, parent), checkColor_(QColor::fromRgba(palette::Brand)) {
    setFont(DefaultFont(14));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // A height of at least 24 leaves 2 pixels above and below the 20-pixel square.
    setMinimumHeight(kBox + 4);
}

void TCheckBox::setCheckColor(const QColor& color) {
    // An invalid colour falls back to palette::Brand, and update() repaints with the new colour.
    checkColor_ = color.isValid() ? color : QColor::fromRgba(palette::Brand);
    update();
}

bool TCheckBox::hitButton(const QPoint& pos) const {
    return rect().contains(pos);  // the caption toggles it as well
}

void TCheckBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The square starts at x = 1 and is centred vertically; in a 24-pixel-tall widget its top is
    // at 2.
    const QRectF box(1, (height() - kBox) / 2.0, kBox, kBox);
    if (isChecked()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(checkColor_);
        painter.drawRoundedRect(box, 5, 5);
        QPainterPath mark;
        // With the square at (1, 2), the tick runs from (6, 12) down to (9.5, 16.5) and up to
        // (16.5, 8).
        mark.moveTo(box.left() + 5, box.center().y());
        mark.lineTo(box.left() + 8.5, box.bottom() - 5.5);
        mark.lineTo(box.right() - 4.5, box.top() + 6);
        // The tick in a colour that reads on the box, whatever the brand's colour.
        const QColor tick =
            checkColor_.lightnessF() < 0.5 ? QColor(Qt::white) : QColor::fromRgba(palette::Panel);
        // The design gold has an HSL lightness of about 0.498, just under 0.5, so its tick is
        // white.
        painter.setPen(QPen(tick, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(mark);
    } else {
        painter.setPen(QPen(QColor::fromRgba(palette::TextMuted), 1.5));
        painter.setBrush(Qt::NoBrush);
        // The outline is inset by half its 1.5-pixel pen, so the stroke stays inside the 20-pixel
        // square.
        painter.drawRoundedRect(box.adjusted(0.75, 0.75, -0.75, -0.75), 5, 5);
    }
    if (hasFocus()) {
        painter.setPen(QPen(QColor(0x6C, 0xB4, 0xFF), 2));
        painter.setBrush(Qt::NoBrush);
        // The focus ring lies 3 pixels outside the square, with a matching larger corner radius.
        painter.drawRoundedRect(box.adjusted(-3, -3, 3, 3), 7, 7);
    }
    painter.setPen(QColor::fromRgba(palette::Text));
    painter.setFont(font());
    // The caption takes the width left after the square and the gap.
    painter.drawText(QRectF(kBox + kGap, 0, width() - kBox - kGap, height()),
                     Qt::AlignLeft | Qt::AlignVCenter, text());
}

}  // namespace quenbal::shell
