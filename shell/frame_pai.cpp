/*
 * Implements the screen base. The constructor builds the black background, a scroll box filling it
 * and a hidden clickable pattern, and it wires the frame's enter and key-up handlers. Brand
 * recolouring reads the optional brand settings from the services, and ApplyBrandColor then paints
 * tagged shapes and texts in two passes. Entering the frame installs the keyboard callbacks that
 * keep keyboardVisible_. The key-up handler reads that flag to turn the hardware back key into
 * hiding the keyboard.
 */
#include "shell/frame_pai.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>

#include "common/text.h"
#include "shell/colors.h"
#include "shell/contrast.h"
#include "shell/services.h"

namespace quenbal::shell {

TFrmPai::TFrmPai(QWidget* owner) : TControl(owner) {
    setObjectName(QStringLiteral("FrmPai"));
    // The size is only a starting value: rcFundo and vsScroll align to the client area, so they
    // follow the frame's size.
    resize(381, 482);

    rcFundo = new TRectangle(this);
    rcFundo->setObjectName(QStringLiteral("rcFundo"));
    rcFundo->setFill(QColor::fromRgba(palette::Background));
    rcFundo->setStrokeKind(TBrushKind::None);
    rcFundo->setAlign(TAlignLayout::Client);

    vsScroll = new TVertScrollBox(rcFundo);
    vsScroll->setObjectName(QStringLiteral("vsScroll"));
    vsScroll->setAlign(TAlignLayout::Client);

    rcBtnClick = new TRectangle(vsScroll->Content());
    rcBtnClick->setObjectName(QStringLiteral("rcBtnClick"));
    rcBtnClick->setBounds(0, 0, 121, 33);
    rcBtnClick->hide();
    rcBtnClick->OnMouseEnter = [this](TControl* sender) { rcBtnClickMouseEnter(sender); };
    rcBtnClick->OnMouseLeave = [this](TControl* sender) { rcBtnClickMouseLeave(sender); };

    OnEnter = [this] { FrameEnter(); };
    OnKeyUp = [this](QObject* sender, int& key, QChar& keyChar, Qt::KeyboardModifiers shift) {
        FrameKeyUp(sender, key, keyChar, shift);
    };
}

TFrmPai::~TFrmPai() = default;

void TFrmPai::KeyboardShown(QObject*, bool visible, const QRect&) {
    keyboardVisible_ = visible;
}

void TFrmPai::KeyboardHidden(QObject*, bool visible, const QRect&) {
    keyboardVisible_ = visible;
}

void TFrmPai::setParams(const json::Value&) {}

QColor TFrmPai::BrandColorToApply() {
    const auto& source = Services().brandColors;
    // No brand source, or a source that returns nothing, keeps the design gold. The invalid colour
    // returned here makes ApplyBrandColor change nothing.
    if (!source) {
        return {};
    }
    const std::optional<TBrandColors> brand = source();
    if (!brand) {
        return {};
    }
    // The text is trimmed and upper-cased, so " gold " and "#fed700" also count as the design
    // colour.
    const std::string original = ToUpperAscii(Trim(brand->corPrimariaOriginal));
    if (original == "#FED700" || original == "GOLD") {
        return {};
    }
    // An unreadable corPrimaria text gives an invalid colour, which also keeps the gold.
    return ColorFromText(QString::fromStdString(brand->corPrimaria));
}

QColor TFrmPai::BrandCaptionColor() {
    const auto& source = Services().brandColors;
    // Unlike BrandColorToApply, there is no gold check here: the caption colour applies whenever
    // settings exist.
    const std::optional<TBrandColors> brand = source ? source() : std::nullopt;
    return brand ? ColorFromText(QString::fromStdString(brand->corTextoBotao)) : QColor();
}

QColor TFrmPai::BrandColorOn(const QColor& background, double minimum) {
    return ReadableOn(BrandColorToApply(), background, minimum);
}

std::string TFrmPai::BrandIconColor(const QWidget* element, const std::string& original) {
    const QColor brand = BrandColorToApply();
    if (!brand.isValid()) {
        return original;
    }
    const QColor shade = ReadableOn(brand, BackgroundBehind(element), kContrastMark);
    // When ReadableOn gives back the brand unchanged, the brand already reads at 3:1. The
    // published text is then returned as it is, rather than rewritten as #rrggbb.
    return shade == brand ? original : shade.name().toStdString();
}

QColor TFrmPai::BackgroundBehind(const QWidget* element) {
    return FillBehind(element);
}

namespace {

// Lines, arcs, unfilled shapes and shapes flagged with kBrandMarkProperty are marks. They get a
// contrast-adjusted colour instead of the raw brand fill.
bool IsThinMark(const TShape* shape) {
    return qobject_cast<const TLine*>(shape) != nullptr || qobject_cast<const TArc*>(shape) != nullptr ||
           shape->FillKind() == TBrushKind::None || shape->property(kBrandMarkProperty).toBool();
}

// The shape whose fill a text is painted on, or none (the black background).
const TShape* FilledShapeUnder(const QWidget* element) {
    // The search walks up through the parents only. A translucent or non-solid fill is skipped,
    // and the search goes on outward.
    for (const QWidget* around = element->parentWidget(); around != nullptr;
         around = around->parentWidget()) {
        const auto* shape = qobject_cast<const TShape*>(around);
        if (shape != nullptr && shape->FillKind() == TBrushKind::Solid && shape->Fill().alpha() == 255) {
            return shape;
        }
    }
    return nullptr;
}

}  // namespace

void TFrmPai::ApplyBrandColor(QWidget* root, const QColor& color, const QColor& captionColor) {
    if (root == nullptr || !color.isValid()) {
        return;
    }
    // findChildren searches recursively, so controls nested at any depth take part.
    const auto elements = root->findChildren<TControl*>();
    // Fills first: the texts and marks then measure against the colours they will be painted on.
    for (TControl* element : elements) {
        auto* shape = qobject_cast<TShape*>(element);
        if (shape != nullptr && element->Tag() == kBrandTag && !IsThinMark(shape)) {
            shape->setFill(color);
            shape->setStroke(color);
        }
    }
    // In the second pass, marks and texts see the already recoloured fills through
    // BackgroundBehind. Every tagged shape ends at the continue, mark or not, so none of them
    // reaches the text handling.
    for (TControl* element : elements) {
        if (auto* shape = qobject_cast<TShape*>(element); shape != nullptr && element->Tag() == kBrandTag) {
            if (IsThinMark(shape)) {
                const QColor mark = ReadableOn(color, BackgroundBehind(shape), kContrastMark);
                shape->setFill(mark);
                shape->setStroke(mark);
            }
            continue;
        }
        auto* text = qobject_cast<TText*>(element);
        if (text == nullptr) {
            continue;
        }
        const TShape* under = FilledShapeUnder(text);
        // A tagged text takes the brand shade at 4.5:1. An untagged text changes only when the
        // nearest opaque fill is a tagged shape, so captions elsewhere keep their colour.
        if (element->Tag() == kBrandTag) {
            text->setFontColor(ReadableOn(color, BackgroundBehind(text), kContrastText));
        } else if (under != nullptr && under->Tag() == kBrandTag) {
            // A caption on a brand-filled button.
            text->setFontColor(
                CaptionOn(under->Fill(), captionColor.isValid() ? captionColor : text->FontColor()));
        }
    }
}

void TFrmPai::LoadLayout() {
    // The background is reset before recolouring, so the frame starts from black whatever was
    // painted on rcFundo before.
    rcFundo->setFill(QColor::fromRgba(palette::Background));
    ApplyBrandColor(this, BrandColorToApply(), BrandCaptionColor());
}

void TFrmPai::FrameEnter() {
    // Entering reinstalls both keyboard callbacks and assumes the keyboard is hidden, so a visible
    // state from earlier does not carry over.
    OnKeyboardShown = [this](QObject* sender, bool visible, const QRect& bounds) {
        KeyboardShown(sender, visible, bounds);
    };
    OnKeyboardHidden = [this](QObject* sender, bool visible, const QRect& bounds) {
        KeyboardHidden(sender, visible, bounds);
    };
    keyboardVisible_ = false;
}

void TFrmPai::FrameKeyUp(QObject*, int& key, QChar&, Qt::KeyboardModifiers) {
    // Only the hardware back key, pressed while the keyboard is up, is handled; every other key
    // passes untouched.
    if (key != vk::HardwareBack || !keyboardVisible_) {
        return;
    }
    QWidget* window = QApplication::activeWindow();
    if (window == nullptr) {
        return;
    }
    if (QWidget* focused = window->focusWidget()) {
        focused->clearFocus();  // hides the virtual keyboard
        // Zeroing the by-reference key marks the back press as used. With no focused control, the
        // key is left as it was.
        key = 0;
    }
}

namespace {

void SetElementOpacity(QObject* sender, qreal opacity) {
    // A TControl takes its opacity directly. Any other widget gets a QGraphicsOpacityEffect,
    // created on the first hover, parented to the widget and reused afterwards.
    if (auto* element = qobject_cast<TControl*>(sender)) {
        element->setOpacity(opacity);
        return;
    }
    auto* widget = qobject_cast<QWidget*>(sender);
    if (widget == nullptr) {
        return;
    }
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect());
    if (effect == nullptr) {
        effect = new QGraphicsOpacityEffect(widget);
        widget->setGraphicsEffect(effect);
    }
    effect->setOpacity(opacity);
}

}  // namespace

void TFrmPai::rcBtnClickMouseEnter(QObject* sender) {
    SetElementOpacity(sender, 0.6);
}

void TFrmPai::rcBtnClickMouseLeave(QObject* sender) {
    SetElementOpacity(sender, 1.0);
}

// A null element is ignored. An empty onClick leaves any click handler the element already has.
void TFrmPai::MakeClickable(TControl* element, TNotifyEvent onClick) {
    if (element == nullptr) {
        return;
    }
    element->OnMouseEnter = [this](TControl* sender) { rcBtnClickMouseEnter(sender); };
    element->OnMouseLeave = [this](TControl* sender) { rcBtnClickMouseLeave(sender); };
    if (onClick) {
        element->setOnClick(std::move(onClick));
    }
}

}  // namespace quenbal::shell
