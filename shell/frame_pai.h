// The base of every screen: a black background with a scroll box, the brand recolouring of
// tag-80 elements, the hover effect of clickable elements and the virtual-keyboard bookkeeping.
#pragma once

#include <QRect>
#include <functional>
#include <string>

#include "common/json.h"
#include "shell/elements.h"
#include "shell/keys.h"

namespace quenbal::shell {

// Virtual-keyboard handler: sender, whether the keyboard is visible, its bounds.
using TVirtualKeyboardEvent = std::function<void(QObject* sender, bool visible, const QRect& bounds)>;

// Tag of the elements that take the brand colour.
inline constexpr int kBrandTag = 80;
// A Boolean property of a brand-coloured filled shape that is a thin mark (an underline, a tab's
// indicator) rather than a surface: it must read 3:1 on what lies behind it.
inline constexpr const char* kBrandMarkProperty = "quenbalBrandMark";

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
    // In front again without its enter handler (a main form that a screen or a dialog over it
    // went back to): gives the keyboard to where the screen's work goes on.
    virtual void FrameReturn() {}
    // The window is asked to close while this screen is in its history: true lets it close now;
    // false keeps it open, and the screen runs `closeNow` once the window may close after all
    // (after a question, a cancellation the platform confirmed) or never (the operator stays).
    virtual bool CloseRequested(std::function<void()> /*closeNow*/) { return true; }
    // The desktop session is ending: nobody can be asked any more; the screen settles what it
    // can at once and says on standard error what it leaves behind.
    virtual void SessionEnding() {}
    virtual void FrameKeyUp(QObject* sender, int& key, QChar& keyChar, Qt::KeyboardModifiers shift);

    // Hover effect of clickable elements: 0.6 opacity under the pointer, 1 otherwise.
    // Works on any element; another widget gets an opacity effect.
    void rcBtnClickMouseEnter(QObject* sender);
    void rcBtnClickMouseLeave(QObject* sender);
    // Gives `element` both hover handlers and, when given, a click handler.
    void MakeClickable(TControl* element, TNotifyEvent onClick = {});

    // Recolours the tag-80 elements inside `root`, keeping the colour where it reads: filled
    // shapes take it as fill and stroke, and the untagged captions on them `captionColor` when it
    // reads there, else black or white; lines and arcs take it lightened or darkened to 3:1 against
    // what lies behind them, texts to 4.5:1. Other elements keep their colours. An invalid colour
    // changes nothing.
    static void ApplyBrandColor(QWidget* root, const QColor& color, const QColor& captionColor = {});
    // The brand colour to apply, or an invalid colour when the design gold stays (no settings,
    // the original colour is #FED700 or GOLD in any case, or the colour text is unreadable).
    static QColor BrandColorToApply();
    // The brand's caption colour for its buttons ("cor_texto_botao"), or invalid.
    static QColor BrandCaptionColor();
    // The brand colour for something painted on `background` that needs `minimum` contrast, or
    // invalid when the design gold stays.
    static QColor BrandColorOn(const QColor& background, double minimum);
    // The colour text an icon in `element` is recoloured with: `original` (as published) when the
    // design gold stays or the brand reads 3:1 on what lies behind the element, else the derived
    // shade as "#rrggbb".
    static std::string BrandIconColor(const QWidget* element, const std::string& original);
    // The fill behind `element`: the nearest solid shape around it, else the black background.
    static QColor BackgroundBehind(const QWidget* element);

  private:
    bool keyboardVisible_ = false;
};

}  // namespace quenbal::shell
