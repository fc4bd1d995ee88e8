// The program's single-line edit box: a placeholder label that floats above the box while the box
// is focused or holds text, and a press filter so that dragging across the box to scroll the
// screen neither focuses it nor moves its caret.
//
// The label is a text element with tag -1 inside the box. The box keeps a band of kLabelBand
// pixels above its frame for the floating label; element positions inside the box count from the
// frame's top edge, so the resting label sits at Y 0 and the floating one at Y -25.
#pragma once

#include <QColor>
#include <QLineEdit>
#include <QPointer>

#include "shell/elements.h"

namespace quenbal::shell {

class TEdit : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(int Tag READ Tag WRITE setTag)
    Q_PROPERTY(QString TagString READ TagString WRITE setTagString)

  public:
    static constexpr int kLabelBand = 26;
    static constexpr qreal kFloatY = -25;
    static constexpr int kFloatMs = 200;
    static constexpr int kStyleDelayMs = 50;

    explicit TEdit(QWidget* parent = nullptr);
    // An edit box (tag 99) with its floating label (tag -1) showing `caption` in the light text
    // colour of the look.
    static TEdit* CreateLabelled(QWidget* parent, const QString& caption);

    int Tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    QString TagString() const { return tagString_; }
    void setTagString(const QString& text) { tagString_ = text; }

    // The colour of the focus frame and the selection (the brand's); invalid keeps the design gold.
    void setAccentColor(const QColor& color);

    // Places the frame of the box; the widget itself reaches kLabelBand pixels higher.
    void setBoxGeometry(int x, int y, int width, int height);

    // The first text element with tag -1, searched depth-first in child order; or none.
    TText* PlaceholderLabel() const;
    // Floats the label up or lets it rest, as the focus and the text require.
    void CheckPlaceholder();

    bool FTextPromptColorCaptured = false;
    QColor FTextPromptColor;
    float posX = 0;
    float posY = 0;

  protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

  private:
    void CapturePromptColor(TText* label);
    QColor FontColor() const;

    int tag_ = 0;
    QString tagString_;
    bool pressed_ = false;
    Qt::MouseButton pressButton_ = Qt::NoButton;
    quint64 generation_ = 0;  // a newer check cancels the pending steps of an older one
};

}  // namespace quenbal::shell
