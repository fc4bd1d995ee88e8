/*
 * Implements the painted element family on top of QWidget. TControl adds an opacity that
 * multiplies down the parent chain, coordinates that skip a parent's client-top band, click and
 * keyboard activation, and edge alignment; shapes, text and SVG images draw through Paint inside
 * paintEvent. RealignChildren lays out aligned elements: each parent's TAligner runs it on resize,
 * and elements request it when their alignment, margins, size, visibility or parent change. A
 * shared set of parents in progress keeps these requests from re-entering. TVertScrollBox moves
 * one content layout inside itself, sizes it from its children and scrolls it by wheel or drag.
 */
#include "shell/elements.h"

#include <QEnterEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QSet>
#include <QSvgRenderer>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "shell/colors.h"
#include "shell/contrast.h"

namespace quenbal::shell {

namespace {

// Watches a parent's resizes and realigns the aligned elements in it. One per parent.
class TAligner : public QObject {
  public:
    // Owned by the parent as a QObject child, so it goes away with the parent; the object name
    // marks it among the parent's children.
    explicit TAligner(QWidget* parent) : QObject(parent) {
        setObjectName(QStringLiteral("quenbal_aligner"));
        parent->installEventFilter(this);
    }

    // Scans the parent's children first, so repeated calls leave a single aligner; a null parent
    // gets none.
    static void Ensure(QWidget* parent) {
        if (parent == nullptr) {
            return;
        }
        for (QObject* child : parent->children()) {
            if (dynamic_cast<TAligner*>(child) != nullptr) {
                return;
            }
        }
        new TAligner(parent);
    }

  protected:
    // Returns false so the resize still reaches the parent's own handlers.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize && watched == parent()) {
            TControl::RealignChildren(static_cast<QWidget*>(watched));
        }
        return false;
    }
};

// Parents being realigned right now; a child resized by the realignment must not start another.
QSet<const QWidget*>& RealignInProgress() {
    // One set is shared by all parents, so realigning one parent can still realign a different,
    // nested one.
    static QSet<const QWidget*> set;
    return set;
}

// Shrinks every side by `by`: a 100x40 rect inset by 1 becomes (1, 1, 98, 38).
QRectF Inset(const QRectF& rect, qreal by) {
    return rect.adjusted(by, by, -by, -by);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TControl

TControl::TControl(QWidget* parent) : QWidget(parent) {
    // Elements paint only what they draw; whatever lies below shows through.
    setAttribute(Qt::WA_NoSystemBackground);
    // Visible unless hidden on purpose, also when made inside something already on screen.
    if (parent != nullptr && parent->isVisible()) {
        // Qt does not show a child created inside an already visible parent by itself.
        show();
    }
}

// isHidden() is also true for a widget that was never shown. The explicit show/hide attribute
// separates a hide() call from that case, so an element not yet shown still counts for layout.
bool TControl::IsHiddenOnPurpose(const QWidget* widget) {
    return widget->isHidden() && widget->testAttribute(Qt::WA_WState_ExplicitShowHide);
}

TControl::~TControl() = default;

void TControl::setOpacity(qreal opacity) {
    // Out-of-range values are clamped: 1.4 stores 1.0 and -0.2 stores 0.
    opacity = std::clamp<qreal>(opacity, 0.0, 1.0);
    // qFuzzyCompare fails near zero, so both sides are shifted by 1. An unchanged value skips the
    // repaint.
    if (qFuzzyCompare(opacity_ + 1.0, opacity + 1.0)) {
        return;
    }
    opacity_ = opacity;
    update();
}

// Multiplies the opacities of this element and of each TControl above it, up to the window; other
// widgets count as 1. An element at 0.5 inside a panel at 0.5 paints at 0.25.
qreal TControl::AbsoluteOpacity() const {
    qreal result = 1.0;
    for (const QWidget* w = this; w != nullptr; w = w->parentWidget()) {
        if (const auto* control = qobject_cast<const TControl*>(w)) {
            result *= control->opacity_;
        }
        if (w->isWindow()) {
            break;
        }
    }
    return result;
}

// The parent's client-top property, or 0 when the parent is null or never set it.
int TControl::ClientTop(const QWidget* parent) {
    return parent == nullptr ? 0 : parent->property(ClientTopProperty).toInt();
}

qreal TControl::X() const {
    return x();
}

// Inside a TEdit with its 26-pixel band, a widget at y 26 reports Y 0.
qreal TControl::Y() const {
    return y() - ClientTop(parentWidget());
}

// Positions round to the nearest pixel (2.5 becomes 3); sizes below zero become 0.
void TControl::setX(qreal x) {
    move(static_cast<int>(std::lround(x)), y());
}

void TControl::setY(qreal y) {
    move(this->x(), static_cast<int>(std::lround(y)) + ClientTop(parentWidget()));
}

void TControl::setWidth(qreal w) {
    resize(std::max(0, static_cast<int>(std::lround(w))), height());
}

void TControl::setHeight(qreal h) {
    resize(width(), std::max(0, static_cast<int>(std::lround(h))));
}

// Takes y in element coordinates like setY and shifts it by the parent's client top.
void TControl::setBounds(qreal x, qreal y, qreal w, qreal h) {
    setGeometry(static_cast<int>(std::lround(x)),
                static_cast<int>(std::lround(y)) + ClientTop(parentWidget()),
                std::max(0, static_cast<int>(std::lround(w))), std::max(0, static_cast<int>(std::lround(h))));
}

// An unchanged alignment returns early; otherwise the parent gets its aligner and is laid out at
// once.
void TControl::setAlign(TAlignLayout align) {
    if (align_ == align) {
        return;
    }
    align_ = align;
    AttachToParent();
    RequestParentRealign();
}

// Margins are always stored but only affect layout for an aligned element.
void TControl::setMargins(const QMargins& margins) {
    margins_ = margins;
    if (align_ != TAlignLayout::None) {
        RequestParentRealign();
    }
}

// An empty handler restores the arrow cursor.
void TControl::setOnClick(TNotifyEvent handler) {
    OnClick = std::move(handler);
    setCursor(OnClick ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void TControl::setKeyboardActivation(bool on, qreal radius) {
    keyboardActivation_ = on;
    focusRadius_ = radius;
    // StrongFocus lets Tab and a click focus the element. Key compression is off so each key press
    // arrives on its own.
    setFocusPolicy(on ? Qt::StrongFocus : Qt::NoFocus);
    setAttribute(Qt::WA_KeyCompression, false);
    update();
}

// The handler runs from a copy because it may replace OnClick or delete the element. The guard
// then keeps clicked from being emitted on a freed element.
void TControl::Click() {
    QPointer<TControl> guard(this);
    if (OnClick) {
        TNotifyEvent handler = OnClick;  // the handler may replace OnClick or free the element
        handler(this);
    }
    if (guard) {
        emit clicked();
    }
}

void TControl::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    // A held key clicks once because auto-repeats are skipped. A disabled element, and any other
    // key, falls through to QWidget, which passes the key on to the parent.
    if (keyboardActivation_ && isEnabled() && !event->isAutoRepeat() &&
        (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)) {
        event->accept();
        Click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TControl::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    // Repaints to draw or erase the focus ring.
    update();
}

void TControl::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

// Only aligned elements need their parent watched for resizes.
void TControl::AttachToParent() {
    if (align_ != TAlignLayout::None) {
        TAligner::Ensure(parentWidget());
    }
}

void TControl::RequestParentRealign() {
    if (QWidget* parent = parentWidget()) {
        RealignChildren(parent);
    }
}

// Lays out aligned children in child order. Top, Bottom, Left and Right each take a strip off the
// remaining area; then Client, Center, HorzCenter and VertCenter are placed in what is left, and
// Contents in the whole client area. In a 300x200 parent, a Top child 40 high lands at (0, 0, 300,
// 40), a Bottom child 30 high at y 170, and a Client child gets (0, 40, 300, 130).
void TControl::RealignChildren(QWidget* parent) {
    // Setting a child's geometry can resize the child and make it ask for this same parent's
    // realignment; the in-progress set turns that nested call into a no-op.
    if (parent == nullptr || RealignInProgress().contains(parent)) {
        return;
    }
    RealignInProgress().insert(parent);
    // The parent's client-top band is left out of the layout.
    const QRect whole = parent->rect().adjusted(0, ClientTop(parent), 0, 0);
    QRect area = whole;
    QList<TControl*> filling;
    for (QObject* object : parent->children()) {
        auto* c = qobject_cast<TControl*>(object);
        // Non-elements, elements hidden on purpose and unaligned elements stay where they are and
        // take no space.
        if (c == nullptr || IsHiddenOnPurpose(c) || c->align_ == TAlignLayout::None) {
            continue;
        }
        const QMargins m = c->margins_;
        switch (c->align_) {
            case TAlignLayout::Top:
                c->setGeometry(area.left() + m.left(), area.top() + m.top(),
                               std::max(0, area.width() - m.left() - m.right()), c->height());
                // Margins count on both sides of the strip, so the next Top child starts below
                // this one's bottom margin.
                area.setTop(area.top() + m.top() + c->height() + m.bottom());
                break;
            case TAlignLayout::Bottom:
                // bottom() is one less than top plus height, hence the + 1.
                c->setGeometry(area.left() + m.left(), area.bottom() + 1 - m.bottom() - c->height(),
                               std::max(0, area.width() - m.left() - m.right()), c->height());
                area.setBottom(area.bottom() - m.top() - c->height() - m.bottom());
                break;
            case TAlignLayout::Left:
                c->setGeometry(area.left() + m.left(), area.top() + m.top(), c->width(),
                               std::max(0, area.height() - m.top() - m.bottom()));
                area.setLeft(area.left() + m.left() + c->width() + m.right());
                break;
            case TAlignLayout::Right:
                c->setGeometry(area.right() + 1 - m.right() - c->width(), area.top() + m.top(), c->width(),
                               std::max(0, area.height() - m.top() - m.bottom()));
                area.setRight(area.right() - m.left() - c->width() - m.right());
                break;
            default:
                // Kept for the second pass so that every edge strip is taken first, whatever the
                // child order.
                filling.append(c);
                break;
        }
    }
    for (TControl* c : filling) {
        const QMargins m = c->margins_;
        // Contents ignores the edge strips and fills the whole client area less its margins.
        const QRect base = (c->align_ == TAlignLayout::Contents ? whole : area).marginsRemoved(m);
        switch (c->align_) {
            case TAlignLayout::Client:
            case TAlignLayout::Contents:
                c->setGeometry(base.left(), base.top(), std::max(0, base.width()),
                               std::max(0, base.height()));
                break;
            // Center keeps the child's size and only moves it. The half rounds toward zero, so a
            // 101-pixel gap puts the child 50 in.
            case TAlignLayout::Center:
                c->move(base.left() + (base.width() - c->width()) / 2,
                        base.top() + (base.height() - c->height()) / 2);
                break;
            case TAlignLayout::HorzCenter:
                c->setGeometry(base.left() + (base.width() - c->width()) / 2, base.top(), c->width(),
                               std::max(0, base.height()));
                break;
            case TAlignLayout::VertCenter:
                c->setGeometry(base.left(), base.top() + (base.height() - c->height()) / 2,
                               std::max(0, base.width()), c->height());
                break;
            default:
                break;
        }
    }
    RealignInProgress().remove(parent);
}

// Plain elements and layouts draw nothing themselves.
void TControl::Paint(QPainter&) {}

void TControl::paintEvent(QPaintEvent*) {
    const qreal opacity = AbsoluteOpacity();
    // A fully transparent element, or one inside a transparent ancestor, skips painting.
    if (opacity <= 0.0) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                           QPainter::SmoothPixmapTransform);
    painter.setOpacity(opacity);
    Paint(painter);
    // The ring is drawn after the content at full opacity, 1 pixel in, so the 2-pixel pen stays
    // inside the element.
    if (keyboardActivation_ && hasFocus()) {
        // The keyboard's place, one style everywhere, in a colour that shows on what it is drawn over.
        const auto* shape = qobject_cast<const TShape*>(this);
        // An opaque solid fill on the element itself is what the ring sits on; otherwise the
        // nearest opaque solid fill of an ancestor decides.
        const QColor under =
            shape != nullptr && shape->FillKind() == TBrushKind::Solid && shape->Fill().alpha() == 255
                ? shape->Fill()
                : FillBehind(this);
        painter.setOpacity(1.0);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(FocusRingOn(under), 2));
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), focusRadius_, focusRadius_);
    }
}

bool TControl::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::ParentAboutToChange:
            // Recorded before the move, because Qt hides a widget when its parent changes.
            keepVisible_ = !IsHiddenOnPurpose(this);
            break;
        case QEvent::ParentChange:
            // A new parent hides a widget; an element keeps its visibility, as it does when moved
            // between containers on screen.
            if (keepVisible_ && parentWidget() != nullptr && parentWidget()->isVisible() && isHidden()) {
                show();
            }
            // For an aligned element, the new parent needs its own aligner and a fresh layout.
            AttachToParent();
            if (align_ != TAlignLayout::None) {
                RequestParentRealign();
            }
            break;
        // Showing or hiding an aligned element changes the space its siblings get, since hidden
        // elements are skipped.
        case QEvent::ShowToParent:
        case QEvent::HideToParent:
            if (align_ != TAlignLayout::None) {
                RequestParentRealign();
            }
            break;
        default:
            break;
    }
    return QWidget::event(event);
}

void TControl::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // An edge-aligned element that changes its thickness moves its siblings.
    switch (align_) {
        case TAlignLayout::Top:
        case TAlignLayout::Bottom:
        case TAlignLayout::Left:
        case TAlignLayout::Right:
        case TAlignLayout::Center:
            RequestParentRealign();
            break;
        default:
            break;
    }
}

void TControl::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    // Handlers run from a copy so they may replace themselves.
    if (OnMouseEnter) {
        TNotifyEvent handler = OnMouseEnter;
        handler(this);
    }
}

void TControl::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    if (OnMouseLeave) {
        TNotifyEvent handler = OnMouseLeave;
        handler(this);
    }
}

void TControl::mousePressEvent(QMouseEvent* event) {
    // A press is taken only when something listens for the click, hit testing is on and the left
    // button is used.
    const bool clickable = OnClick || isSignalConnected(QMetaMethod::fromSignal(&TControl::clicked));
    if (!hitTest_ || !clickable || event->button() != Qt::LeftButton) {
        event->ignore();  // the element below or around handles it (a scroll box drags)
        return;
    }
    pressed_ = true;
    event->accept();
}

void TControl::mouseReleaseEvent(QMouseEvent* event) {
    if (!pressed_ || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    pressed_ = false;
    event->accept();
    // A release outside the element still ends the press but clicks nothing, so dragging off the
    // element cancels the click.
    if (!rect().contains(event->position().toPoint())) {
        return;
    }
    Click();
}

// ---------------------------------------------------------------------------------------------
// TLayout

TLayout::TLayout(QWidget* parent) : TControl(parent) {}

// ---------------------------------------------------------------------------------------------
// TShape

TShape::TShape(QWidget* parent) : TControl(parent) {}

void TShape::setFill(const QColor& color) {
    fill_ = color;
    update();
}

void TShape::setFillKind(TBrushKind kind) {
    fillKind_ = kind;
    update();
}

// Setting a bitmap also switches the fill kind to Bitmap.
void TShape::setFillBitmap(const QImage& image) {
    fillBitmap_ = image;
    fillKind_ = TBrushKind::Bitmap;
    update();
}

void TShape::setStroke(const QColor& color) {
    stroke_ = color;
    update();
}

void TShape::setStrokeKind(TBrushKind kind) {
    strokeKind_ = kind;
    update();
}

void TShape::setStrokeThickness(qreal thickness) {
    // A negative thickness becomes 0.
    strokeThickness_ = std::max<qreal>(0, thickness);
    update();
}

// Only the Solid kind yields a brush; Bitmap is painted by PaintPath, and None fills nothing.
QBrush TShape::FillBrush(const QRectF&) const {
    if (fillKind_ == TBrushKind::Solid) {
        return QBrush(fill_);
    }
    return Qt::NoBrush;
}

void TShape::PaintPath(QPainter& painter, const QPainterPath& path, const QRectF& area) const {
    // The bitmap is clipped to the path and stretched over `area`. A Bitmap kind with no image
    // falls through to FillBrush, which fills nothing.
    if (fillKind_ == TBrushKind::Bitmap && !fillBitmap_.isNull()) {
        painter.save();
        painter.setClipPath(path);
        painter.drawImage(area, fillBitmap_);
        painter.restore();
    } else {
        painter.fillPath(path, FillBrush(area));
    }
    // The stroke is drawn over the fill.
    if (HasStroke()) {
        painter.strokePath(path, StrokePen());
    }
}

QPen TShape::StrokePen() const {
    if (!HasStroke()) {
        return Qt::NoPen;
    }
    QPen pen(stroke_, strokeThickness_);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::RoundCap);
    return pen;
}

// ---------------------------------------------------------------------------------------------
// TRectangle

TRectangle::TRectangle(QWidget* parent) : TShape(parent) {}

void TRectangle::setRadius(qreal xRadius, qreal yRadius) {
    // Negative radii become 0.
    xRadius_ = std::max<qreal>(0, xRadius);
    yRadius_ = std::max<qreal>(0, yRadius);
    update();
}

void TRectangle::setCorners(int corners) {
    // Bits outside the four corner flags are dropped.
    corners_ = corners & AllCorners;
    update();
}

void TRectangle::Paint(QPainter& painter) {
    // Insetting by half the stroke keeps the stroke inside the widget: a 100x40 rectangle with a
    // 2-pixel stroke draws its path at (1, 1, 98, 38).
    const qreal half = HasStroke() ? StrokeThickness() / 2.0 : 0.0;
    const QRectF r = Inset(QRectF(rect()), half);
    if (r.width() <= 0 || r.height() <= 0) {
        return;
    }
    // Radii are capped at half the side, so a radius of 30 on a path 38 high becomes 19
    // vertically, a fully rounded end.
    const qreal rx = std::min(xRadius_, r.width() / 2.0);
    const qreal ry = std::min(yRadius_, r.height() / 2.0);
    QPainterPath path;
    if (rx <= 0 || ry <= 0 || corners_ == 0) {
        path.addRect(r);
    } else if (corners_ == AllCorners) {
        path.addRoundedRect(r, rx, ry);
    } else {
        // Walks clockwise from the top edge, sweeping a quarter arc at each chosen corner and
        // meeting the other corners square. Each straight edge stops short by the radius only next
        // to an arc.
        const auto radiusX = [&](Corner c) { return (corners_ & c) ? rx : 0.0; };
        const auto radiusY = [&](Corner c) { return (corners_ & c) ? ry : 0.0; };
        path.moveTo(r.left() + radiusX(TopLeft), r.top());
        path.lineTo(r.right() - radiusX(TopRight), r.top());
        if (corners_ & TopRight) {
            path.arcTo(QRectF(r.right() - 2 * rx, r.top(), 2 * rx, 2 * ry), 90, -90);
        }
        path.lineTo(r.right(), r.bottom() - radiusY(BottomRight));
        if (corners_ & BottomRight) {
            path.arcTo(QRectF(r.right() - 2 * rx, r.bottom() - 2 * ry, 2 * rx, 2 * ry), 0, -90);
        }
        path.lineTo(r.left() + radiusX(BottomLeft), r.bottom());
        if (corners_ & BottomLeft) {
            path.arcTo(QRectF(r.left(), r.bottom() - 2 * ry, 2 * rx, 2 * ry), 270, -90);
        }
        path.lineTo(r.left(), r.top() + radiusY(TopLeft));
        if (corners_ & TopLeft) {
            path.arcTo(QRectF(r.left(), r.top(), 2 * rx, 2 * ry), 180, -90);
        }
        path.closeSubpath();
    }
    PaintPath(painter, path, r);
}

// ---------------------------------------------------------------------------------------------
// TCircle

TCircle::TCircle(QWidget* parent) : TShape(parent) {}

// Draws the largest centred circle that fits: a 100x60 element with a 4-pixel stroke gets a side
// of 56 at (22, 2).
void TCircle::Paint(QPainter& painter) {
    const qreal half = HasStroke() ? StrokeThickness() / 2.0 : 0.0;
    const qreal side = std::min(width(), height()) - 2 * half;
    if (side <= 0) {
        return;
    }
    const QRectF r((width() - side) / 2.0, (height() - side) / 2.0, side, side);
    QPainterPath path;
    path.addEllipse(r);
    PaintPath(painter, path, r);
}

// ---------------------------------------------------------------------------------------------
// TLine

TLine::TLine(QWidget* parent) : TShape(parent) {}

void TLine::setType(LineType type) {
    type_ = type;
    update();
}

void TLine::Paint(QPainter& painter) {
    if (!HasStroke()) {
        return;
    }
    QPen pen = StrokePen();
    // Flat caps end the line exactly at the element's edges instead of reaching past them.
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
    // Top and Left lines sit half their thickness in from the edge so the whole stroke shows;
    // Diagonal runs from corner to corner.
    const qreal half = StrokeThickness() / 2.0;
    switch (type_) {
        case LineType::Top:
            painter.drawLine(QPointF(0, half), QPointF(width(), half));
            break;
        case LineType::Left:
            painter.drawLine(QPointF(half, 0), QPointF(half, height()));
            break;
        case LineType::Diagonal:
            painter.drawLine(QPointF(0, 0), QPointF(width(), height()));
            break;
    }
}

// ---------------------------------------------------------------------------------------------
// TArc

TArc::TArc(QWidget* parent) : TShape(parent) {
    // An arc only strokes unless a fill kind is set later.
    setFillKind(TBrushKind::None);
}

void TArc::setStartAngle(qreal degrees) {
    startAngle_ = degrees;
    update();
}

void TArc::setEndAngle(qreal degrees) {
    endAngle_ = degrees;
    update();
}

void TArc::setRotationAngle(qreal degrees) {
    rotation_ = degrees;
    update();
}

void TArc::Paint(QPainter& painter) {
    const qreal half = HasStroke() ? StrokeThickness() / 2.0 : 0.0;
    const QRectF r = Inset(QRectF(rect()), half);
    if (r.width() <= 0 || r.height() <= 0) {
        return;
    }
    // Rotates about the centre of the inset rect.
    painter.translate(r.center());
    painter.rotate(rotation_);
    painter.translate(-r.center());
    // The painter counts angles counter-clockwise in sixteenths of a degree.
    const int start = static_cast<int>(std::lround(-startAngle_ * 16));
    const int span = static_cast<int>(std::lround(-endAngle_ * 16));
    // A Solid fill draws the pie wedge to the centre, under the stroke.
    if (FillKind() == TBrushKind::Solid) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Fill());
        painter.drawPie(r, start, span);
    }
    if (HasStroke()) {
        painter.setPen(StrokePen());
        painter.setBrush(Qt::NoBrush);
        painter.drawArc(r, start, span);
    }
}

// ---------------------------------------------------------------------------------------------
// TText

TText::TText(QWidget* parent) : TControl(parent) {}

TText::TText(const QString& text, QWidget* parent) : TControl(parent), text_(text) {}

void TText::setText(const QString& text) {
    text_ = text;
    update();
}

void TText::setFontColor(const QColor& color) {
    color_ = color;
    update();
}

void TText::setFontSize(qreal pixels) {
    // Sizes below 1 pixel become 1.
    fontSize_ = std::max<qreal>(1, pixels);
    update();
}

void TText::setBold(bool bold) {
    bold_ = bold;
    update();
}

void TText::setHorzAlign(Qt::Alignment alignment) {
    // Only the horizontal bits are kept here, and only the vertical ones in setVertAlign.
    horz_ = alignment & Qt::AlignHorizontal_Mask;
    update();
}

void TText::setVertAlign(Qt::Alignment alignment) {
    vert_ = alignment & Qt::AlignVertical_Mask;
    update();
}

void TText::setWordWrap(bool wrap) {
    wordWrap_ = wrap;
    update();
}

// The widget's font, with the element's pixel size rounded and its bold setting applied.
QFont TText::TextFont() const {
    QFont f = font();
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(fontSize_))));
    f.setBold(bold_);
    return f;
}

// The height the text needs when laid out `width` pixels wide (at least 1), wrapped or on one
// line, as the element would paint it.
int TText::TextHeight(int width) const {
    const QFontMetrics metrics(TextFont());
    const int flags = static_cast<int>(horz_) | (wordWrap_ ? Qt::TextWordWrap : Qt::TextSingleLine);
    return metrics.boundingRect(QRect(0, 0, std::max(1, width), 100000), flags, text_).height();
}

void TText::Paint(QPainter& painter) {
    if (text_.isEmpty()) {
        return;
    }
    painter.setFont(TextFont());
    painter.setPen(color_);
    const int flags = static_cast<int>(horz_ | vert_) | (wordWrap_ ? Qt::TextWordWrap : Qt::TextSingleLine);
    painter.drawText(rect(), flags, text_);
}

// ---------------------------------------------------------------------------------------------
// TSvgImage

TSvgImage::TSvgImage(QWidget* parent) : TControl(parent) {}

TSvgImage::~TSvgImage() = default;

bool TSvgImage::setSource(const QString& svgText) {
    // The old picture is dropped first, so a blank or unreadable SVG leaves the element empty and
    // the call returns false.
    source_ = svgText;
    renderer_.reset();
    if (!svgText.trimmed().isEmpty()) {
        auto renderer = std::make_unique<QSvgRenderer>(svgText.toUtf8());
        if (renderer->isValid()) {
            renderer_ = std::move(renderer);
        }
    }
    update();
    return renderer_ != nullptr;
}

bool TSvgImage::IsEmpty() const {
    return renderer_ == nullptr;
}

void TSvgImage::Paint(QPainter& painter) {
    if (!renderer_) {
        return;
    }
    // Scales the view box, or the default size when the view box is empty, to fit inside the
    // element with its aspect ratio kept, and centres it. A 24x24 view box in a 100x50 element
    // draws 50x50 at (25, 0). With neither size known, the picture is stretched over the whole
    // element.
    QSizeF natural = renderer_->viewBoxF().size();
    if (natural.isEmpty()) {
        natural = renderer_->defaultSize();
    }
    QRectF target(rect());
    if (!natural.isEmpty()) {
        const QSizeF fitted = natural.scaled(target.size(), Qt::KeepAspectRatio);
        target =
            QRectF(QPointF((width() - fitted.width()) / 2.0, (height() - fitted.height()) / 2.0), fitted);
    }
    renderer_->render(&painter, target);
}

// ---------------------------------------------------------------------------------------------
// TVertScrollBox

TVertScrollBox::TVertScrollBox(QWidget* parent) : TControl(parent), content_(new TLayout(this)) {
    content_->setObjectName(QStringLiteral("content"));
    // The content starts at the box's size; UpdateContentSize grows it to fit its children.
    content_->setGeometry(0, 0, width(), height());
    // The filter tracks children added to or removed from the content and turns presses on the
    // content into drags.
    content_->installEventFilter(this);
}

qreal TVertScrollBox::ViewportPositionY() const {
    // Scrolling moves the content up, so the offset is its negated y.
    return -content_->y();
}

void TVertScrollBox::ScrollTo(qreal y) {
    // The offset is clamped to 0..(content height - box height): with content 1000 high in a 400
    // box, ScrollTo(750) stops at 600. viewportChanged fires only when the offset actually
    // changes.
    const int maxOffset = std::max(0, content_->height() - height());
    const int offset = std::clamp(static_cast<int>(std::lround(y)), 0, maxOffset);
    const bool moved = offset != -content_->y();
    content_->move(0, -offset);
    if (moved) {
        emit viewportChanged();
    }
}

qreal TVertScrollBox::ScrollRange() const {
    return std::max(0, content_->height() - height());
}

qreal TVertScrollBox::ScrollRelative() const {
    const qreal range = ScrollRange();
    // The scroll position as a fraction of the range; 0 when nothing scrolls, instead of dividing
    // by zero.
    return range > 0 ? ScrollValue() / range : 0.0;
}

void TVertScrollBox::BeginUpdate() {
    // Nested calls are counted, and only the outermost Begin turns updates off.
    if (updateDepth_++ == 0) {
        setUpdatesEnabled(false);
    }
}

void TVertScrollBox::EndUpdate() {
    // An unmatched EndUpdate is ignored. Only the outermost one resizes the content and turns
    // updates back on.
    if (updateDepth_ == 0 || --updateDepth_ > 0) {
        return;
    }
    UpdateContentSize();
    setUpdatesEnabled(true);
}

// Makes the content as high as the box, or as the lowest bottom of the children that keep their
// own place (unaligned, Top and Center), margins included. Bottoms of 380 and 920 with an 8-pixel
// margin in a 400 box give 928. The offset is then clamped again, since the content may have
// shrunk.
void TVertScrollBox::UpdateContentSize() {
    int bottom = 0;
    for (QObject* object : content_->children()) {
        auto* w = qobject_cast<QWidget*>(object);
        if (w == nullptr || IsHiddenOnPurpose(w)) {
            continue;
        }
        if (auto* c = qobject_cast<TControl*>(w)) {
            const TAlignLayout a = c->Align();
            if (a != TAlignLayout::None && a != TAlignLayout::Top && a != TAlignLayout::Center) {
                continue;  // these follow the content's size
            }
            bottom = std::max(bottom, w->geometry().bottom() + 1 + c->Margins().bottom());
        } else {
            bottom = std::max(bottom, w->geometry().bottom() + 1);
        }
    }
    const int h = std::max(height(), bottom);
    content_->setGeometry(0, content_->y(), width(), h);
    ScrollTo(ViewportPositionY());
}

void TVertScrollBox::resizeEvent(QResizeEvent* event) {
    TControl::resizeEvent(event);
    UpdateContentSize();
}

void TVertScrollBox::wheelEvent(QWheelEvent* event) {
    UpdateContentSize();
    // The size is refreshed first; when there is nothing to scroll, the wheel goes to the parent.
    if (content_->height() <= height()) {
        event->ignore();
        return;
    }
    const QPoint pixels = event->pixelDelta();
    // Pixel deltas are used as they are when the device reports them. Otherwise each 120-unit
    // notch scrolls 48 pixels, and a notch down (-120) raises the offset by 48.
    const qreal dy = !pixels.isNull() ? pixels.y() : event->angleDelta().y() / 120.0 * 48.0;
    ScrollTo(ViewportPositionY() - dy);
    event->accept();
}

bool TVertScrollBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched == content_) {
        switch (event->type()) {
            case QEvent::ChildAdded:
            case QEvent::ChildRemoved:
                // Deferred so the new child is fully built and placed before the content is
                // measured.
                QTimer::singleShot(0, this, [this] { UpdateContentSize(); });
                break;
            // A left press reaches here when it hits the content itself or an element that ignored
            // it, such as one without a click handler. It starts a drag only when there is
            // something to scroll.
            case QEvent::MouseButtonPress: {
                auto* e = static_cast<QMouseEvent*>(event);
                if (e->button() == Qt::LeftButton && content_->height() > height()) {
                    dragging_ = true;
                    dragStartY_ = static_cast<int>(e->globalPosition().y());
                    dragStartOffset_ = ViewportPositionY();
                    return true;
                }
                break;
            }
            case QEvent::MouseMove:
                if (dragging_) {
                    auto* e = static_cast<QMouseEvent*>(event);
                    // Global positions keep the drag steady while the content moves under the
                    // pointer: dragging up 100 pixels from offset 50 scrolls to 150.
                    ScrollTo(dragStartOffset_ - (e->globalPosition().y() - dragStartY_));
                    return true;
                }
                break;
            case QEvent::MouseButtonRelease:
                if (dragging_) {
                    // The release is consumed so the end of a drag is never taken as a click.
                    dragging_ = false;
                    return true;
                }
                break;
            default:
                break;
        }
    }
    return TControl::eventFilter(watched, event);
}

TText* NewText(QWidget* parent, const QString& text, qreal size, QRgb color, bool bold) {
    // The colour is read with its alpha channel.
    auto* t = new TText(text, parent);
    t->setFontSize(size);
    t->setFontColor(QColor::fromRgba(color));
    t->setBold(bold);
    return t;
}

// A solid panel with no stroke, its corners rounded by `radius`.
TRectangle* NewPanel(QWidget* parent, QRgb fill, qreal radius) {
    auto* r = new TRectangle(parent);
    r->setFill(QColor::fromRgba(fill));
    r->setStrokeKind(TBrushKind::None);
    r->setRadius(radius);
    return r;
}

// Makes the text tall enough for its content at its current width and pushes what lies below it
// down; a single-line text wider than the element is switched to wrapping first. A text at y 100,
// 20 high, that needs 44 grows by 24, an unaligned sibling at y 130 moves to 154, and the parent
// grows by 24. The text never shrinks; the return is the growth, 0 for a null or empty text.
int GrowToText(TText* text) {
    if (text == nullptr || text->Text().isEmpty()) {
        return 0;
    }
    if (!text->WordWrap() && QFontMetrics(text->TextFont()).horizontalAdvance(text->Text()) > text->width()) {
        text->setWordWrap(true);
    }
    const int growth = text->TextHeight(text->width()) - text->height();
    if (growth <= 0) {
        return 0;
    }
    const int bottom = text->y() + text->height();
    text->setHeight(text->height() + growth);
    QWidget* parent = text->parentWidget();
    if (parent == nullptr) {
        return growth;
    }
    for (QObject* object : parent->children()) {
        auto* sibling = qobject_cast<TControl*>(object);
        // Only unaligned siblings starting at or below the old bottom move; aligned ones follow
        // the layout.
        if (sibling != nullptr && sibling != text && sibling->Align() == TAlignLayout::None &&
            sibling->y() >= bottom) {
            sibling->move(sibling->x(), sibling->y() + growth);
        }
    }
    // A parent that is an element grows through setHeight; any other widget is resized directly.
    if (auto* box = qobject_cast<TControl*>(parent)) {
        box->setHeight(box->Height() + growth);
    } else {
        parent->resize(parent->width(), parent->height() + growth);
    }
    return growth;
}

// Walks up from the parent, not the element itself, to the first shape with an opaque solid fill;
// with none, the palette background is used.
QColor FillBehind(const QWidget* element) {
    for (const QWidget* around = element != nullptr ? element->parentWidget() : nullptr; around != nullptr;
         around = around->parentWidget()) {
        const auto* shape = qobject_cast<const TShape*>(around);
        if (shape != nullptr && shape->FillKind() == TBrushKind::Solid && shape->Fill().alpha() == 255) {
            return shape->Fill();
        }
    }
    return QColor::fromRgba(palette::Background);
}

}  // namespace quenbal::shell
