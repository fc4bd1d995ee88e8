/*
 * Shows the message and yes/no dialog. TMsg is a builder held by shared_ptr. Its Show opens the
 * message route on the main window, or else on the point-of-sale window, passing the request's
 * settings as JSON. TFrmMessage is the frame that route builds; its setParams reads that JSON and
 * picks the message face or the dialog face. The focus target and the click actions do not travel
 * in the JSON: they are handed over directly, and the actions only after kHandOverMs, because
 * FrameEnter clears them. A TKeyboardGuard owned by the frame holds the keyboard from showing
 * until FrameExit, and CloseDialog moves the route back before the chosen action runs.
 */
#include "shell/message_dialog.h"

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <atomic>

#include "common/json_helpers.h"
#include "common/log.h"
#include "shell/animation.h"
#include "shell/colors.h"
#include "shell/form_pai.h"
#include "shell/frame_registry.h"
#include "shell/keyboard_guard.h"
#include "shell/message_icons.h"
#include "shell/route_controller.h"
#include "shell/services.h"
#include "shell/thread.h"

namespace quenbal::shell {

namespace {

// Raised in the TMsg constructor, lowered in the destructor, read by LiveCount. It is atomic
// because requests are handled off the interface thread too (both Show and the deleter check for
// that).
std::atomic<int>& LiveRequests() {
    static std::atomic<int> count{0};
    return count;
}

// Geometry of the faces: a column centred in the frame.
constexpr int kColumnWidth = 330;
constexpr int kColumnHeight = 500;
constexpr int kBandHeight = 150;
constexpr int kButtonTop = 446;
constexpr int kButtonHeight = 52;
constexpr int kIconSize = 44;
constexpr int kErrorButtonWidth = 120;

QColor Rgba(QRgb value) {
    return QColor::fromRgba(value);
}

// A rounded button with a centred caption.
TRectangle* MakeButton(QWidget* parent, QRgb fill, const QString& caption, QRgb captionColor,
                       TText** captionOut) {
    // Only buttons with the palette::Button fill get the 1-pixel solid border set here.
    TRectangle* button = NewPanel(parent, fill, 12);
    if (fill == palette::Button) {
        button->setStroke(Rgba(palette::ButtonBorder));
        button->setStrokeThickness(1);
        button->setStrokeKind(TBrushKind::Solid);
    }
    // The caption fills the button minus 12-pixel side margins. Its pointer goes back through
    // captionOut, so the caller can change the text later.
    TText* text = NewText(button, caption, 14, captionColor, true);
    text->setAlign(TAlignLayout::Client);
    text->setMargins(QMargins(12, 0, 12, 0));
    *captionOut = text;
    return button;
}

// The top band of a face: a rounded panel with a tag-80 line under the icon.
TRectangle* MakeBand(QWidget* column, TLine** lineOut) {
    TRectangle* band = NewPanel(column, palette::Panel, 18);
    band->setBounds(0, 0, kColumnWidth, kBandHeight);
    auto* line = new TLine(band);
    line->setTag(kBrandTag);
    line->setStroke(Rgba(palette::Brand));
    line->setStrokeThickness(3);
    // Centred under the icon: (330 - 72) / 2 = 129 from the left, 72 wide, at y 112 in the
    // 150-high band.
    line->setBounds((kColumnWidth - 72) / 2.0, 112, 72, 3);
    *lineOut = line;
    return band;
}

TText* MakeBodyText(QWidget* column) {
    TText* text = NewText(column, {}, 18, palette::Text);
    text->setWordWrap(true);
    // Sits between band and buttons with 22 pixels at each end: y = 150 + 22 = 172, height 446 -
    // 150 - 44 = 252, width 330 - 16 = 314, inset 8.
    text->setBounds(8, kBandHeight + 22, kColumnWidth - 16, kButtonTop - kBandHeight - 44);
    return text;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TMsg

// Frees a request 600 ms after its last reference went, on the interface thread. Parented to the
// application object, so a request still waiting when the application ends is freed with it.
struct TMsg::Release : QObject {
    explicit Release(TMsg* request) : QObject(QCoreApplication::instance()), msg(request) {}
    ~Release() override { delete msg; }
    TMsg* msg;
};

TMsg::TMsg() {
    ++LiveRequests();
}

TMsg::~TMsg() {
    --LiveRequests();
}

int TMsg::LiveCount() {
    return LiveRequests().load();
}

std::shared_ptr<IMsg> TMsg::New() {
    // The deleter decides where the request dies. With no application object it is deleted at
    // once. Otherwise a Release holder is made, and a kReleaseDelayMs timer deletes the holder,
    // which deletes the request.
    return std::shared_ptr<TMsg>(new TMsg(), [](TMsg* msg) {
        if (QCoreApplication::instance() == nullptr) {
            delete msg;
            return;
        }
        const auto release = [msg] {
            auto* holder = new Release(msg);
            QTimer::singleShot(kReleaseDelayMs, holder, [holder] { delete holder; });
        };
        if (IsUiThread()) {
            release();
        } else {
            // The holder is created through the queue, because its timer needs the interface
            // thread's event loop.
            QueueOnUiThread(release);
        }
    });
}

// Each setter answers shared_from_this so calls chain. This needs the request to be owned by a
// shared_ptr, which New provides.
std::shared_ptr<IMsg> TMsg::setMessageType(TMsgType value) {
    FMessageType = value;
    return shared_from_this();
}

std::shared_ptr<IMsg> TMsg::setMessageText(const QString& value) {
    FMessageText = value;
    return shared_from_this();
}

std::shared_ptr<IMsg> TMsg::setIconType(TMsgIco value) {
    FIconType = value;
    return shared_from_this();
}

std::shared_ptr<IMsg> TMsg::setBtnConfirmationClick(TMsgAction value) {
    FBtnConfirmationClick = std::move(value);
    return shared_from_this();
}

std::shared_ptr<IMsg> TMsg::setBtnConfirmationText(const QString& value) {
    FBtnConfirmationText = value;
    return shared_from_this();
}

std::shared_ptr<IMsg> TMsg::setBtnNegationClick(TMsgAction value) {
    FBtnNegationClick = std::move(value);
    return shared_from_this();
}

std::shared_ptr<IMsg> TMsg::setBtnNegationText(const QString& value) {
    FBtnNegationText = value;
    return shared_from_this();
}

std::shared_ptr<IMsg> TMsg::setEscapeAnswersNothing(bool value) {
    FEscapeAnswersNothing = value;
    return shared_from_this();
}

std::shared_ptr<IMsg> TMsg::setErrorText(const QString& value) {
    FErrorText = value;
    return shared_from_this();
}

std::shared_ptr<IMsg> TMsg::setFocusOnClose(QWidget* value) {
    FFocusOnClose = value;
    return shared_from_this();
}

// Only what the frame reads back goes into the JSON. Icon types other than miError and miWarning
// are sent as miConfirmation. "escape" is written only when true; setParams treats an absent value
// as false.
json::Value TMsg::ToParams() const {
    const char* icon = "miConfirmation";
    if (FIconType == miError) {
        icon = "miError";
    } else if (FIconType == miWarning) {
        icon = "miWarning";
    }
    json::Value params = json::Value::Object();
    params.add("type", json::Value(FMessageType == mtDialog ? "dialog" : "message"));
    params.add("icon", json::Value(icon));
    params.add("message", json::Value(FMessageText.toStdString()));
    params.add("confirmationCaption", json::Value(FBtnConfirmationText.toStdString()));
    params.add("negationCaption", json::Value(FBtnNegationText.toStdString()));
    params.add("errorText", json::Value(FErrorText.toStdString()));
    if (FEscapeAnswersNothing) {
        params.add("escape", json::Value("close"));
    }
    return params;
}

void TMsg::Show() {
    // The call is reposted with a strong reference, so the request stays alive until it has been
    // shown.
    if (!IsUiThread()) {
        const std::shared_ptr<TMsg> self = shared_from_this();
        RunOnUiThread([self] { self->Show(); });
        return;
    }
    TFormPai* window = MainWindow();
    if (window == nullptr) {
        window = PointOfSaleWindow();
    }
    // Without a window or its route controller, nothing is shown and nothing is reported.
    if (window == nullptr || window->route == nullptr) {
        return;
    }
    window->route->Open(kMessageRoute, TRouteParams::New()->SetObj(ToParams()), etCenterToSides);
    // Opened, the dialog is on its way in front: the keyboard is its own at once.
    if (auto* frame = window->lyCompleto->findChild<TFrmMessage*>(); frame != nullptr && frame->isVisible()) {
        // FocusOnClose is handed over only when the frame is already visible. It is the widget
        // that Release prefers when the dialog goes.
        frame->FocusOnClose = FFocusOnClose;
        frame->FocusDefaultButton();
    }

    // The actions reach the frame after its opening has finished (and cleared the previous
    // dialog's actions); a button pressed before then closes the dialog without running one.
    QPointer<TFormPai> guard(window);
    const std::shared_ptr<TMsg> self = shared_from_this();
    // The timer is tied to the window, and `guard` checks it again. The copied shared_ptr keeps
    // the request alive until the handover.
    QTimer::singleShot(kHandOverMs, window, [guard, self] {
        if (!guard || guard->route == nullptr) {
            return;
        }
        const std::shared_ptr<IRouteObject> active = guard->route->ActiveFrame();
        if (!active) {
            return;
        }
        // Only the active frame gets the actions, and only if it is a TFrmMessage. If another
        // screen is on top by then, the actions are dropped.
        if (auto* frame = qobject_cast<TFrmMessage*>(active->getReference())) {
            frame->ClickConfirmation = self->FBtnConfirmationClick;
            frame->ClickNegation = self->FBtnNegationClick;
            log::Debug("dialog buttons ready");  // a key pressed from now on runs its action
        }
    });
}

// ---------------------------------------------------------------------------------------------
// TFrmMessage

void TFrmMessage::RegisterClass() {
    // The base window looks up this name before it registers a route to the frame.
    RegisterFrameClass("TFrmMessage", [](QWidget* owner) -> QWidget* { return new TFrmMessage(owner); });
}

TFrmMessage::TFrmMessage(QWidget* owner) : TFrmPai(owner) {
    setObjectName(QStringLiteral("FrmMessage"));

    // Message face
    lyMessage = new TLayout(rcFundo);
    // The two faces share rcFundo and are both client-aligned. setParams shows one and hides the
    // other; the dialog face starts hidden.
    lyMessage->setObjectName(QStringLiteral("lyMessage"));
    lyMessage->setAlign(TAlignLayout::Client);
    auto* messageColumn = new TLayout(lyMessage);
    messageColumn->resize(kColumnWidth, kColumnHeight);
    messageColumn->setAlign(TAlignLayout::Center);

    rcMessageBand = MakeBand(messageColumn, &lnMessage);
    rcMessageIcon = NewPanel(rcMessageBand, palette::Panel, 0);
    rcMessageIcon->setObjectName(QStringLiteral("rcMessageIcon"));
    rcMessageIcon->setBounds((kColumnWidth - kIconSize) / 2.0, 42, kIconSize, kIconSize);

    txMessageText = MakeBodyText(messageColumn);
    txMessageText->setObjectName(QStringLiteral("txMessageText"));

    rcMessageButton = MakeButton(messageColumn, palette::Button, QStringLiteral("Entendi"), palette::Text,
                                 &txMessageButton);
    rcMessageButton->setObjectName(QStringLiteral("rcMessageButton"));
    rcMessageButton->setBounds(0, kButtonTop, kColumnWidth, kButtonHeight);
    // The 44-pixel margins keep the caption clear of the 24-pixel icon, which has a 14-pixel right
    // margin (24 + 14 = 38).
    txMessageButton->setMargins(QMargins(44, 0, 44, 0));
    rcMessageButtonIcon = NewPanel(rcMessageButton, palette::Button, 0);
    rcMessageButtonIcon->setObjectName(QStringLiteral("rcMessageButtonIcon"));
    rcMessageButtonIcon->resize(24, 24);
    rcMessageButtonIcon->setAlign(TAlignLayout::Right);
    rcMessageButtonIcon->setMargins(QMargins(0, 14, 14, 14));
    rcMessageButtonIcon->setHitTest(false);

    rcMessageError = MakeButton(messageColumn, palette::Danger, QStringLiteral("Ver erro"), palette::White,
                                &txMessageError);
    rcMessageError->setObjectName(QStringLiteral("rcMessageError"));
    // Right-aligned in the column at x = 330 - 120 = 210. It is hidden until a message carries
    // error text.
    rcMessageError->setBounds(kColumnWidth - kErrorButtonWidth, kButtonTop, kErrorButtonWidth, kButtonHeight);
    rcMessageError->hide();

    // Dialog face
    lyDialog = new TLayout(rcFundo);
    lyDialog->setObjectName(QStringLiteral("lyDialog"));
    lyDialog->setAlign(TAlignLayout::Client);
    lyDialog->hide();
    auto* dialogColumn = new TLayout(lyDialog);
    dialogColumn->resize(kColumnWidth, kColumnHeight);
    dialogColumn->setAlign(TAlignLayout::Center);

    rcDialogBand = MakeBand(dialogColumn, &lnDialog);
    crDialogIcon = new TCircle(rcDialogBand);
    crDialogIcon->setObjectName(QStringLiteral("crDialogIcon"));
    crDialogIcon->setTag(kBrandTag);
    crDialogIcon->setFill(Rgba(palette::Brand));
    crDialogIcon->setStroke(Rgba(palette::Brand));
    crDialogIcon->setBounds((kColumnWidth - kIconSize) / 2.0, 42, kIconSize, kIconSize);
    txDialogIcon = NewText(crDialogIcon, QStringLiteral("?"), 26, palette::Panel, true);
    txDialogIcon->setAlign(TAlignLayout::Client);

    txDialogText = MakeBodyText(dialogColumn);
    txDialogText->setObjectName(QStringLiteral("txDialogText"));

    // Two buttons with a 14-pixel gap: half = (330 - 14) / 2 = 158, so negation spans 0 to 158 and
    // confirmation spans 172 to 330.
    const int half = (kColumnWidth - 14) / 2;
    Rectangle6 = MakeButton(dialogColumn, palette::Button, QStringLiteral("Recusar"), palette::Text,
                            &txDialogNegation);
    Rectangle6->setObjectName(QStringLiteral("Rectangle6"));
    Rectangle6->setBounds(0, kButtonTop, half, kButtonHeight);
    Rectangle3 = MakeButton(dialogColumn, palette::Button, QStringLiteral("Confirmar"), palette::Brand,
                            &txDialogConfirm);
    Rectangle3->setObjectName(QStringLiteral("Rectangle3"));
    Rectangle3->setBounds(kColumnWidth - half, kButtonTop, half, kButtonHeight);
    txDialogConfirm->setTag(kBrandTag);

    // Error panel: slides up over the whole frame.
    lyError = new TLayout(this);
    // Parented to the frame itself, not rcFundo, so when raised it covers both faces. It starts
    // hidden and slides up from below.
    lyError->setObjectName(QStringLiteral("lyError"));
    lyError->hide();
    auto* errorBackdrop = NewPanel(lyError, palette::Background, 0);
    errorBackdrop->setAlign(TAlignLayout::Contents);
    errorBackdrop->setOnClick([](TControl*) {});  // presses stay on the panel
    errorBackdrop->setCursor(Qt::ArrowCursor);
    auto* errorColumn = new TLayout(lyError);
    errorColumn->resize(kColumnWidth, kColumnHeight);
    errorColumn->setAlign(TAlignLayout::Center);
    rcErrorBox = NewPanel(errorColumn, palette::Panel, 18);
    rcErrorBox->setStroke(Rgba(palette::ButtonBorder));
    rcErrorBox->setStrokeThickness(1);
    rcErrorBox->setStrokeKind(TBrushKind::Solid);
    rcErrorBox->setBounds(0, 0, kColumnWidth, kButtonTop - 16);
    txErrorTitle = NewText(rcErrorBox, QStringLiteral("Detalhes do erro"), 16, palette::Text, true);
    txErrorTitle->setHorzAlign(Qt::AlignLeft);
    txErrorTitle->setBounds(20, 18, kColumnWidth - 40, 24);
    auto* errorRule = new TLine(rcErrorBox);
    errorRule->setStroke(Rgba(palette::ButtonBorder));
    errorRule->setStrokeThickness(1);
    errorRule->setBounds(20, 54, kColumnWidth - 40, 1);
    vsError = new TVertScrollBox(rcErrorBox);
    // Height 446 - 16 - 66 - 16 = 348, which leaves 16 pixels under it in the 430-high box.
    vsError->setBounds(20, 66, kColumnWidth - 40, kButtonTop - 16 - 66 - 16);
    txErrorMessage = NewText(vsError->Content(), {}, 14, palette::TextMuted);
    txErrorMessage->setObjectName(QStringLiteral("txErrorMessage"));
    txErrorMessage->setWordWrap(true);
    txErrorMessage->setHorzAlign(Qt::AlignLeft);
    txErrorMessage->setVertAlign(Qt::AlignTop);
    rcMessageErrrorClose = MakeButton(errorColumn, palette::Danger, QStringLiteral("Esconder erro"),
                                      palette::White, &txMessageErrrorClose);
    rcMessageErrrorClose->setObjectName(QStringLiteral("rcMessageErrrorClose"));
    rcMessageErrrorClose->setBounds(0, kButtonTop, kColumnWidth, kButtonHeight);

    MakeClickable(rcMessageButton, [this](TControl*) { rcMessageButtonClick(); });
    MakeClickable(rcMessageError, [this](TControl*) { rcMessageErrorClick(); });
    MakeClickable(Rectangle3, [this](TControl*) { Rectangle3Click(); });
    MakeClickable(Rectangle6, [this](TControl*) { Rectangle6Click(); });
    MakeClickable(rcMessageErrrorClose, [this](TControl*) { rcMessageErrrorCloseClick(); });

    for (TControl* button : {rcMessageButton, rcMessageError, Rectangle6, Rectangle3, rcMessageErrrorClose}) {
        button->setKeyboardActivation(true, 12);
    }
    // The frame both parents and owns the guard. While the guard is taken, keys aimed at widgets
    // of this window outside the frame are dropped.
    keyboard_ = new TKeyboardGuard(this);

    // Leaving the route runs FrameExit, which clears the actions and gives the keyboard back.
    OnExit = [this] { FrameExit(); };
    // Icon 0 is the one setParams uses for miConfirmation and for an empty icon.
    ShowIcon(0);
}

TControl* TFrmMessage::DefaultButton() const {
    // With the error panel open, the default is its close button. On the message face it is the
    // single button. On the dialog face it is Rectangle3, the confirming button.
    if (ErrorPanelOpen()) {
        return rcMessageErrrorClose;
    }
    return lyDialog->isHidden() ? rcMessageButton : Rectangle3;
}

QList<TControl*> TFrmMessage::KeyboardButtons() const {
    if (ErrorPanelOpen()) {
        return {rcMessageErrrorClose};
    }
    // Arrow keys and Tab cycle only among these. The error button joins the message face only
    // while it is shown.
    if (!lyDialog->isHidden()) {
        return {Rectangle6, Rectangle3};
    }
    QList<TControl*> buttons{rcMessageButton};
    if (!rcMessageError->isHidden()) {
        buttons.append(rcMessageError);
    }
    return buttons;
}

void TFrmMessage::FocusDefaultButton() {
    keyboard_->Take(DefaultButton());
}

void TFrmMessage::MoveFocus(int step) {
    const QList<TControl*> buttons = KeyboardButtons();
    if (buttons.isEmpty()) {
        return;
    }
    qsizetype at = buttons.indexOf(qobject_cast<TControl*>(QApplication::focusWidget()));
    // A focus outside the list gives -1 and falls back to the default button; otherwise the step
    // wraps around. With the two dialog buttons and focus on Rectangle3 (index 1), +1 gives (1 + 1
    // + 2) % 2 = 0, Rectangle6. From index 0, -1 gives (0 - 1 + 2) % 2 = 1.
    at = at < 0 ? buttons.indexOf(DefaultButton()) : (at + step + buttons.size()) % buttons.size();
    buttons.at(std::max<qsizetype>(at, 0))->setFocus(step > 0 ? Qt::TabFocusReason : Qt::BacktabFocusReason);
}

bool TFrmMessage::focusNextPrevChild(bool next) {
    MoveFocus(next ? 1 : -1);  // Tab stays among the dialog's buttons
    // Answering true tells Qt that the move was handled, so focus never leaves through Tab.
    return true;
}

void TFrmMessage::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Left:
        case Qt::Key_Up:
            MoveFocus(-1);
            break;
        case Qt::Key_Right:
        case Qt::Key_Down:
            MoveFocus(1);
            break;
        case Qt::Key_Escape:
            // Auto-repeats of Escape and Enter are ignored, so a held key acts only once.
            if (event->isAutoRepeat()) {
                break;
            }
            if (escapeAnswersNothing_ && !ErrorPanelOpen() && !lyDialog->isHidden()) {
                CloseDialog();  // neither answer: the screen below stays as it was
            } else {
                DefaultButton()->Click();  // the safe choice; closes the error panel when it is up
            }
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (!event->isAutoRepeat()) {
                DefaultButton()->Click();  // a focused button has taken Enter already
            }
            break;
        default:
            // Other keys go to the base handler and are not accepted here.
            TFrmPai::keyPressEvent(event);
            return;
    }
    event->accept();
}

void TFrmMessage::ShowIcon(int index) {
    iconIndex_ = index;
    const qreal ratio = std::max<qreal>(devicePixelRatioF(), 2.0);  // sharp when scaled down too
    // Drawn at the icon panel's width, 44. The same image also fills the message button's 24-pixel
    // icon.
    const QImage icon = MessageIcon(index, static_cast<int>(rcMessageIcon->Width()), ratio);
    rcMessageIcon->setFillBitmap(icon);
    rcMessageButtonIcon->setFillBitmap(icon);
}

void TFrmMessage::setParams(const json::Value& params) {
    const std::string type = JsonGetString(&params, "type");
    const QString message = QString::fromStdString(JsonGetString(&params, "message"));
    const QString confirmation = QString::fromStdString(JsonGetString(&params, "confirmationCaption"));
    const QString errorText = QString::fromStdString(JsonGetString(&params, "errorText"));
    // When "escape" is absent or has any other value, Escape clicks the default button.
    escapeAnswersNothing_ = JsonGetString(&params, "escape") == "close";

    // Error text shows the red button and fills the still-hidden panel. The panel itself opens
    // only when that button is pressed.
    if (!errorText.isEmpty()) {
        txErrorMessage->setText(errorText);
        LayoutErrorText();
        lyError->hide();
        rcMessageError->show();
        // Both buttons side by side; the confirming one stays narrowed for later messages.
        if (rcMessageError->X() < rcMessageButton->X() + rcMessageButton->Width()) {
            // With the error button at x 210 and the message button 330 wide, 210 < 330, so the
            // width becomes 330 - (120 + 20) = 190, leaving a 20-pixel gap. On a later message 210
            // < 190 is false, so it never shrinks twice.
            rcMessageButton->setWidth(rcMessageButton->Width() - (rcMessageError->Width() + 20));
        }
    } else {
        rcMessageError->hide();
        lyError->hide();
    }

    setAccessibleName(message);  // a screen reader reads the dialog by its message
    // Any other type, empty included, gets the dialog face.
    if (type == "message") {
        const std::string icon = JsonGetString(&params, "icon");
        if (icon == "miError") {
            ShowIcon(1);
        } else if (icon == "miWarning") {
            ShowIcon(2);
        } else if (icon == "miConfirmation" || icon.empty()) {
            ShowIcon(0);
        }  // any other text keeps the icon of the previous message
        lyDialog->hide();
        txMessageButton->setText(confirmation.isEmpty() ? QStringLiteral("Entendi") : confirmation);
        txMessageText->setText(message);
        lyMessage->setAlign(TAlignLayout::Client);
        lyMessage->show();
        RetakeKeyboard();
        return;
    }
    // Empty captions fall back to the face's built-in wording.
    const QString negation = QString::fromStdString(JsonGetString(&params, "negationCaption"));
    lyMessage->hide();
    txDialogConfirm->setText(confirmation.isEmpty() ? QStringLiteral("Confirmar") : confirmation);
    txDialogNegation->setText(negation.isEmpty() ? QStringLiteral("Recusar") : negation);
    txDialogText->setText(message);
    lyDialog->setAlign(TAlignLayout::Client);
    lyDialog->show();
    RetakeKeyboard();
}

void TFrmMessage::RetakeKeyboard() {
    // A dialog refilled while up moves the focus to its new default button; a dialog on its way
    // takes the keyboard once it is shown in its window (Show, FrameEnter).
    if (keyboard_->Taken()) {
        keyboard_->Take(DefaultButton());
    }
}

void TFrmMessage::LayoutErrorText() {
    const int width = static_cast<int>(vsError->Width());
    // The text is 8 pixels taller than its wrapped height, but never less than the scroll box's
    // own height. Each new text resizes the content and scrolls back to the top.
    const int height = std::max(txErrorMessage->TextHeight(width) + 8, static_cast<int>(vsError->Height()));
    txErrorMessage->setBounds(0, 0, width, height);
    vsError->UpdateContentSize();
    vsError->ScrollTo(0);
}

void TFrmMessage::LoadLayout() {
    TFrmPai::LoadLayout();
}

void TFrmMessage::FrameEnter() {
    TFrmPai::FrameEnter();
    // The actions are cleared on every entry, so a previous dialog's actions cannot run. Show
    // hands over the new ones after kHandOverMs.
    ClickConfirmation = nullptr;
    ClickNegation = nullptr;
    // The focus is the dialog's; it may have come before the frame was shown.
    if (!isAncestorOf(QApplication::focusWidget())) {
        FocusDefaultButton();
    }
}

void TFrmMessage::FrameExit() {
    ClickConfirmation = nullptr;
    ClickNegation = nullptr;
    // The keyboard is released only while taken. A second FrameExit (from CloseDialog, after the
    // route's own exit) leaves returnedTo_ as the first call set it. Clearing FocusOnClose keeps a
    // later dialog from reusing it.
    if (keyboard_->Taken()) {
        returnedTo_ = keyboard_->Release(FocusOnClose);
        FocusOnClose = nullptr;
    }
}

void TFrmMessage::FrameKeyUp(QObject* sender, int& key, QChar& keyChar, Qt::KeyboardModifiers shift) {
    // The base handler runs first; a key it sets to 0 no longer matches HardwareBack.
    TFrmPai::FrameKeyUp(sender, key, keyChar, shift);
    if (key != vk::HardwareBack) {
        return;
    }
    if (ErrorPanelOpen()) {
        CloseErrorPanel();
    }
    key = 0;  // the Back key never closes the dialog itself
}

bool TFrmMessage::ErrorPanelOpen() const {
    // Tag 1 is set as the panel starts to open and is reset only after the closing delay, so the
    // panel still counts as open while it slides down.
    return lyError->Tag() == 1;
}

void TFrmMessage::CloseDialog() {
    auto* window = qobject_cast<TFormPai*>(this->window());
    TRouteControl* controller = window != nullptr ? window->route : nullptr;
    if (controller == nullptr) {
        return;
    }
    // Cleared so that the focus restored below is only what this close's Release chooses.
    returnedTo_ = nullptr;
    // Any running transition is completed before the history is changed.
    controller->FinishTransition();
    // Back to the screen below; in a window whose own controls lie under the frames (the
    // point-of-sale window) the dialog is the only entry and is removed instead.
    if (controller->History().size() > 1) {
        controller->Back();
        controller->FinishTransition();  // the screen behind runs its enter handler now
    } else {
        controller->Clear(kMessageRoute, nullptr, true);
    }
    FrameExit();  // gives the keyboard back, when the closing has not done it yet
    // The screen behind may have moved the focus on entering; the box the dialog named wins.
    if (returnedTo_ && returnedTo_->isVisible() && QApplication::focusWidget() != returnedTo_) {
        returnedTo_->setFocus(Qt::OtherFocusReason);
    }
}

void TFrmMessage::rcMessageButtonClick() {
    // The dialog closes first, so an action that opens another screen or another message is not
    // undone by the closing.
    const TMsgAction action = ClickConfirmation;
    CloseDialog();
    if (action) {
        action();
    }
}

void TFrmMessage::Rectangle3Click() {
    // The dialog's confirming button takes the same path, with ClickConfirmation.
    rcMessageButtonClick();
}

void TFrmMessage::Rectangle6Click() {
    // The same copy-then-close order, for the negation action.
    const TMsgAction action = ClickNegation;
    CloseDialog();
    if (action) {
        action();
    }
}

void TFrmMessage::rcMessageErrorClick() {
    OpenErrorPanel();
}

void TFrmMessage::rcMessageErrrorCloseClick() {
    CloseErrorPanel();
}

void TFrmMessage::OpenErrorPanel() {
    // A new generation cancels a hide still pending from an earlier CloseErrorPanel.
    ++panelGeneration_;
    // Placed one frame height down, just out of view, then slid to Y 0 over kPanelMs milliseconds.
    lyError->setBounds(0, height(), width(), height());
    lyError->show();
    lyError->raise();
    LayoutErrorText();
    AnimateFloat(lyError, "Y", 0, kPanelMs / 1000.0, TAnimationType::InOut, TInterpolationType::Back);
    lyError->setTag(1);
    // The keyboard goes to the panel's close button, which is the default while the panel is open.
    keyboard_->Take(DefaultButton());
}

void TFrmMessage::CloseErrorPanel() {
    // The captured generation lets the delayed hide run only if no open or close came after it.
    const quint64 generation = ++panelGeneration_;
    AnimateFloat(lyError, "Y", lyError->Height(), kPanelMs / 1000.0, TAnimationType::InOut,
                 TInterpolationType::Back);
    // Until this fires, ErrorPanelOpen stays true. An Escape or Enter meanwhile clicks the close
    // button again and starts a newer generation.
    QTimer::singleShot(kPanelHideMs, this, [this, generation] {
        if (generation != panelGeneration_) {
            return;  // opened again meanwhile
        }
        lyError->hide();
        lyError->setTag(0);
        // The focus returns to the face's default button only while the dialog still holds the
        // keyboard.
        if (keyboard_->Taken()) {
            keyboard_->Take(DefaultButton());
        }
    });
}

void TFrmMessage::resizeEvent(QResizeEvent* event) {
    TFrmPai::resizeEvent(event);
    // While open, the panel follows the frame's size and keeps its current Y, which may be
    // mid-slide.
    if (lyError != nullptr && lyError->Tag() == 1) {
        lyError->setBounds(0, lyError->Y(), width(), height());
    }
}

}  // namespace quenbal::shell
