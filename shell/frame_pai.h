// The base of every screen: a black background with a scroll box, the brand recolouring of
// tag-80 elements, the hover effect of clickable elements and the virtual-keyboard bookkeeping.
#pragma once

#include <QRect>
#include <functional>

#include "common/json.h"
#include "shell/elements.h"
#include "shell/keys.h"

namespace quenbal::shell {

// Virtual-keyboard handler: sender, whether the keyboard is visible, its bounds.
using TVirtualKeyboardEvent = std::function<void(QObject* sender, bool visible, const QRect& bounds)>;

// Tag of the elements that take the brand colour.
inline constexpr int kBrandTag = 80;

class TFrmPai : public TControl {
    Q_OBJECT
  public:
    explicit TFrmPai(QWidget* owner = nullptr);
    ~TFrmPai() override;

    TRectangle* rcFundo = nullptr;       // black, fills the frame
    TVertScrollBox* vsScroll = nullptr;  // fills rcFundo; screens place their content in it
    TRectangle* rcBtnClick = nullptr;    // hidden pattern of a clickable element (hover handlers)

    // Frame events the route controller runs; each may be empty.
    std::function<void()> OnEnter;
    std::function<void()> OnExit;
    TKeyEvent OnKeyUp;

    bool KeyboardVisible() const { return keyboardVisible_; }
    void setKeyboardVisible(bool visible) { keyboardVisible_ = visible; }
    TVirtualKeyboardEvent OnKeyboardShown;
    TVirtualKeyboardEvent OnKeyboardHidden;

    virtual void KeyboardShown(QObject* sender, bool visible, const QRect& bounds);
    virtual void KeyboardHidden(QObject* sender, bool visible, const QRect& bounds);
    // The route's parameters; the object belongs to the caller, copy what is kept.
    virtual void setParams(const json::Value& params);
    // Black background, then the brand colour on tag-80 elements. Screens run this one first.
    virtual void LoadLayout();

    virtual void FrameEnter();
    virtual void FrameKeyUp(QObject* sender, int& key, QChar& keyChar, Qt::KeyboardModifiers shift);

    // Hover effect of clickable elements: 0.6 opacity under the pointer, 1 otherwise.
    // Works on any element; another widget gets an opacity effect.
    void rcBtnClickMouseEnter(QObject* sender);
    void rcBtnClickMouseLeave(QObject* sender);
    // Gives `element` both hover handlers and, when given, a click handler.
    void MakeClickable(TControl* element, TNotifyEvent onClick = {});

    // Recolours the tag-80 elements inside `root`: shapes get fill and stroke, texts their font
    // colour; other elements keep theirs. An invalid colour changes nothing.
    static void ApplyBrandColor(QWidget* root, const QColor& color);
    // The brand colour to apply, or an invalid colour when the design gold stays (no settings,
    // the original colour is #FED700 or GOLD in any case, or the colour text is unreadable).
    static QColor BrandColorToApply();

  private:
    bool keyboardVisible_ = false;
};

}  // namespace quenbal::shell
