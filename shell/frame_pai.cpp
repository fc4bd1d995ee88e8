#include "shell/frame_pai.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>

#include "common/text.h"
#include "shell/colors.h"
#include "shell/services.h"

namespace quenbal::shell {

TFrmPai::TFrmPai(QWidget* owner) : TControl(owner) {
    setObjectName(QStringLiteral("FrmPai"));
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
    if (!source) {
        return {};
    }
    const std::optional<TBrandColors> brand = source();
    if (!brand) {
        return {};
    }
    const std::string original = ToUpperAscii(Trim(brand->corPrimariaOriginal));
    if (original == "#FED700" || original == "GOLD") {
        return {};
    }
    return ColorFromText(QString::fromStdString(brand->corPrimaria));
}

void TFrmPai::ApplyBrandColor(QWidget* root, const QColor& color) {
    if (root == nullptr || !color.isValid()) {
        return;
    }
    const auto elements = root->findChildren<TControl*>();
    for (TControl* element : elements) {
        if (element->Tag() != kBrandTag) {
            continue;
        }
        if (auto* shape = qobject_cast<TShape*>(element)) {
            shape->setFill(color);
            shape->setStroke(color);
        } else if (auto* text = qobject_cast<TText*>(element)) {
            text->setFontColor(color);
        }
    }
}

void TFrmPai::LoadLayout() {
    rcFundo->setFill(QColor::fromRgba(palette::Background));
    ApplyBrandColor(this, BrandColorToApply());
}

void TFrmPai::FrameEnter() {
    OnKeyboardShown = [this](QObject* sender, bool visible, const QRect& bounds) {
        KeyboardShown(sender, visible, bounds);
    };
    OnKeyboardHidden = [this](QObject* sender, bool visible, const QRect& bounds) {
        KeyboardHidden(sender, visible, bounds);
    };
    keyboardVisible_ = false;
}

void TFrmPai::FrameKeyUp(QObject*, int& key, QChar&, Qt::KeyboardModifiers) {
    if (key != vk::HardwareBack || !keyboardVisible_) {
        return;
    }
    QWidget* window = QApplication::activeWindow();
    if (window == nullptr) {
        return;
    }
    if (QWidget* focused = window->focusWidget()) {
        focused->clearFocus();  // hides the virtual keyboard
        key = 0;
    }
}

namespace {

void SetElementOpacity(QObject* sender, qreal opacity) {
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
