// The visual elements screens are built from: shapes, texts, layouts, an arc, SVG images and a
// vertical scroll box. Every element has a numeric Tag and a TagString, an Opacity that also
// applies to the elements inside it, animatable position and size, and an alignment that can
// make it fill its parent and follow the parent's size.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QMargins>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

class QPainterPath;
class QSvgRenderer;

namespace quenbal::shell {

enum class TAlignLayout {
    None,
    Client,      // fills what Top/Bottom/Left/Right siblings leave free, follows the parent's size
    Contents,    // fills the whole parent whatever the siblings do
    Top,         // full width at the top, keeps its height
    Bottom,      // full width at the bottom, keeps its height
    Left,        // full height at the left, keeps its width
    Right,       // full height at the right, keeps its width
    Center,      // keeps its size, centred
    HorzCenter,  // keeps its width, centred horizontally, full height
    VertCenter,  // keeps its height, centred vertically, full width
};

class TControl;
using TNotifyEvent = std::function<void(TControl* sender)>;

// Base of every element.
class TControl : public QWidget {
    Q_OBJECT
    Q_PROPERTY(qreal Opacity READ Opacity WRITE setOpacity)
    Q_PROPERTY(qreal X READ X WRITE setX)
    Q_PROPERTY(qreal Y READ Y WRITE setY)
    Q_PROPERTY(qreal Width READ Width WRITE setWidth)
    Q_PROPERTY(qreal Height READ Height WRITE setHeight)
    Q_PROPERTY(int Tag READ Tag WRITE setTag)
    Q_PROPERTY(QString TagString READ TagString WRITE setTagString)

  public:
    explicit TControl(QWidget* parent = nullptr);
    ~TControl() override;

    int Tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    QString TagString() const { return tagString_; }
    void setTagString(const QString& text) { tagString_ = text; }

    qreal Opacity() const { return opacity_; }
    void setOpacity(qreal opacity);
    // Own opacity times that of every element around it: what the element is painted with.
    qreal AbsoluteOpacity() const;

    // Position relative to the parent's client area (see ClientTopProperty), size in device
    // independent pixels.
    qreal X() const;
    qreal Y() const;
    qreal Width() const { return width(); }
    qreal Height() const { return height(); }
    void setX(qreal x);
    void setY(qreal y);
    void setWidth(qreal w);
    void setHeight(qreal h);
    void setBounds(qreal x, qreal y, qreal w, qreal h);

    TAlignLayout Align() const { return align_; }
    void setAlign(TAlignLayout align);
    QMargins Margins() const { return margins_; }
    void setMargins(const QMargins& margins);
    void setMargins(int all) { setMargins(QMargins(all, all, all, all)); }

    // false: the element lets mouse presses through to the element it lies in.
    bool HitTest() const { return hitTest_; }
    void setHitTest(bool on) { hitTest_ = on; }

    // Mouse handlers; OnClick runs on a release inside the element after a press inside it.
    TNotifyEvent OnClick;
    TNotifyEvent OnMouseEnter;
    TNotifyEvent OnMouseLeave;
    void setOnClick(TNotifyEvent handler);
    // Reachable with Tab: it takes the keyboard focus, shows a focus ring, and Enter or Space acts
    // as a click. `radius` rounds the ring like the element.
    void setKeyboardActivation(bool on, qreal radius = 8);
    // Acts as a click (handler and signal), as Enter or Space on a focused element does.
    void Click();

    void BringToFront() { raise(); }
    void SendToBack() { lower(); }

    // Sizes and places the aligned elements inside `parent`; called on its resizes.
    static void RealignChildren(QWidget* parent);
    // A dynamic int property a parent may carry: its client area starts that many pixels below
    // its top edge (an edit box keeps a band above its frame for a floating label).
    static constexpr const char* ClientTopProperty = "quenbalClientTop";
    static int ClientTop(const QWidget* parent);
    // Hidden on purpose (hide() or setVisible(false)), as opposed to not shown yet.
    static bool IsHiddenOnPurpose(const QWidget* widget);

  signals:
    void clicked();

  protected:
    // Paints the element with anti-aliasing and its absolute opacity already set on `painter`.
    virtual void Paint(QPainter& painter);

    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

  private:
    void AttachToParent();
    void RequestParentRealign();

    int tag_ = 0;
    QString tagString_;
    bool keepVisible_ = true;  // not hidden on purpose when its parent changes
    qreal opacity_ = 1.0;
    TAlignLayout align_ = TAlignLayout::None;
    QMargins margins_;
    bool hitTest_ = true;
    bool pressed_ = false;
    bool keyboardActivation_ = false;
    qreal focusRadius_ = 8;
};

// A transparent container.
class TLayout : public TControl {
    Q_OBJECT
  public:
    explicit TLayout(QWidget* parent = nullptr);
};

enum class TBrushKind { None, Solid, Bitmap };

// Base of the filled and stroked shapes.
class TShape : public TControl {
    Q_OBJECT
  public:
    explicit TShape(QWidget* parent = nullptr);

    QColor Fill() const { return fill_; }
    void setFill(const QColor& color);
    TBrushKind FillKind() const { return fillKind_; }
    void setFillKind(TBrushKind kind);
    // A picture drawn scaled into the shape (fill kind Bitmap).
    QImage FillBitmap() const { return fillBitmap_; }
    void setFillBitmap(const QImage& image);

    QColor Stroke() const { return stroke_; }
    void setStroke(const QColor& color);
    TBrushKind StrokeKind() const { return strokeKind_; }
    void setStrokeKind(TBrushKind kind);
    qreal StrokeThickness() const { return strokeThickness_; }
    void setStrokeThickness(qreal thickness);

  protected:
    QBrush FillBrush(const QRectF& area) const;
    bool HasStroke() const { return strokeKind_ != TBrushKind::None && strokeThickness_ > 0; }
    QPen StrokePen() const;
    // Fills `path` (colour or picture scaled to `area`) and strokes it.
    void PaintPath(QPainter& painter, const QPainterPath& path, const QRectF& area) const;

  private:
    QColor fill_ = Qt::white;
    TBrushKind fillKind_ = TBrushKind::Solid;
    QImage fillBitmap_;
    QColor stroke_ = Qt::black;
    TBrushKind strokeKind_ = TBrushKind::Solid;
    qreal strokeThickness_ = 1.0;
};

class TRectangle : public TShape {
    Q_OBJECT
  public:
    enum Corner { TopLeft = 1, TopRight = 2, BottomLeft = 4, BottomRight = 8, AllCorners = 15 };

    explicit TRectangle(QWidget* parent = nullptr);
    qreal XRadius() const { return xRadius_; }
    qreal YRadius() const { return yRadius_; }
    void setRadius(qreal radius) { setRadius(radius, radius); }
    void setRadius(qreal xRadius, qreal yRadius);
    int Corners() const { return corners_; }
    void setCorners(int corners);

  protected:
    void Paint(QPainter& painter) override;

  private:
    qreal xRadius_ = 0;
    qreal yRadius_ = 0;
    int corners_ = AllCorners;
};

// A circle centred in the element, as large as the smaller side allows.
class TCircle : public TShape {
    Q_OBJECT
  public:
    explicit TCircle(QWidget* parent = nullptr);

  protected:
    void Paint(QPainter& painter) override;
};

class TLine : public TShape {
    Q_OBJECT
  public:
    enum class LineType { Top, Left, Diagonal };
    explicit TLine(QWidget* parent = nullptr);
    LineType Type() const { return type_; }
    void setType(LineType type);

  protected:
    void Paint(QPainter& painter) override;

  private:
    LineType type_ = LineType::Top;
};

// An arc of the ellipse inscribed in the element; angles in degrees, clockwise from three o'clock.
class TArc : public TShape {
    Q_OBJECT
    Q_PROPERTY(qreal RotationAngle READ RotationAngle WRITE setRotationAngle)
  public:
    explicit TArc(QWidget* parent = nullptr);
    qreal StartAngle() const { return startAngle_; }
    void setStartAngle(qreal degrees);
    qreal EndAngle() const { return endAngle_; }  // the sweep
    void setEndAngle(qreal degrees);
    qreal RotationAngle() const { return rotation_; }
    void setRotationAngle(qreal degrees);

  protected:
    void Paint(QPainter& painter) override;

  private:
    qreal startAngle_ = 0;
    qreal endAngle_ = 90;
    qreal rotation_ = 0;
};

class TText : public TControl {
    Q_OBJECT
  public:
    explicit TText(QWidget* parent = nullptr);
    explicit TText(const QString& text, QWidget* parent = nullptr);

    QString Text() const { return text_; }
    void setText(const QString& text);
    QColor FontColor() const { return color_; }
    void setFontColor(const QColor& color);
    qreal FontSize() const { return fontSize_; }
    void setFontSize(qreal pixels);
    bool Bold() const { return bold_; }
    void setBold(bool bold);
    Qt::Alignment HorzAlign() const { return horz_; }
    void setHorzAlign(Qt::Alignment alignment);
    Qt::Alignment VertAlign() const { return vert_; }
    void setVertAlign(Qt::Alignment alignment);
    bool WordWrap() const { return wordWrap_; }
    void setWordWrap(bool wrap);

    // The font the text is drawn with.
    QFont TextFont() const;
    // Height the text needs at `width` with the current wrapping.
    int TextHeight(int width) const;

  protected:
    void Paint(QPainter& painter) override;

  private:
    QString text_;
    QColor color_ = Qt::black;
    qreal fontSize_ = 12;
    bool bold_ = false;
    Qt::Alignment horz_ = Qt::AlignHCenter;
    Qt::Alignment vert_ = Qt::AlignVCenter;
    bool wordWrap_ = false;
};

// An SVG picture drawn to fit the element, keeping its aspect ratio.
class TSvgImage : public TControl {
    Q_OBJECT
  public:
    explicit TSvgImage(QWidget* parent = nullptr);
    ~TSvgImage() override;
    QString Source() const { return source_; }
    // Answers whether the text was a readable SVG picture; an unreadable one shows nothing.
    bool setSource(const QString& svgText);
    bool IsEmpty() const;

  protected:
    void Paint(QPainter& painter) override;

  private:
    QString source_;
    std::unique_ptr<QSvgRenderer> renderer_;
};

// A vertical scroll box without visible scroll bars: elements go into Content(), whose height
// follows what it holds; the wheel and a drag on empty space scroll it.
class TVertScrollBox : public TControl {
    Q_OBJECT
  public:
    explicit TVertScrollBox(QWidget* parent = nullptr);
    TLayout* Content() const { return content_; }
    qreal ViewportPositionY() const;
    // Moves the viewport to `y`, kept between 0 and ScrollRange().
    void ScrollTo(qreal y);
    // Recomputes the content's height from the elements in it (the viewport stays inside it).
    void UpdateContentSize();

    // Where the viewport is: its top in the content (ViewportPositionY), how far it can go (the
    // content's height minus the box's, 0 when the content is shorter), and the first over the
    // second (0 when it cannot move).
    qreal ScrollValue() const { return ViewportPositionY(); }
    qreal ScrollRange() const;
    qreal ScrollRelative() const;

    // Around mass changes of the content: nothing is painted until the last EndUpdate, which
    // recomputes the content's size. Calls nest.
    void BeginUpdate();
    void EndUpdate();

  signals:
    // The viewport moved: ScrollTo, the wheel, a drag, or the content shrank under it.
    void viewportChanged();

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    TLayout* content_ = nullptr;
    int updateDepth_ = 0;
    bool dragging_ = false;
    int dragStartY_ = 0;
    qreal dragStartOffset_ = 0;
};

// Lets a text's box grow with its text, so that a wider font (a user's choice, a fallback) never
// clips a word: a one-line text too wide for its box wraps, and the box grows by what the text needs
// beyond its height; the elements below it in the same parent move down and the parent grows by as
// much. Never shrinks anything. Answers the growth in pixels.
int GrowToText(TText* text);

// The fill behind `element`: the nearest opaque solid shape around it, else the black background.
QColor FillBehind(const QWidget* element);

// Shorthands the screens are built with: a text with its size, colour and weight, and a filled
// panel without a stroke.
TText* NewText(QWidget* parent, const QString& text, qreal size, QRgb color, bool bold = false);
TRectangle* NewPanel(QWidget* parent, QRgb fill, qreal radius);

}  // namespace quenbal::shell
