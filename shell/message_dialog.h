// Every notice, error and yes/no question: a request (TMsg) filled by chained setters and shown
// through the route "APPLICATION/MESSAGE", and the full-screen frame that shows it (TFrmMessage)
// with its two faces and the sliding error panel.
#pragma once

#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

#include "common/json.h"
#include "shell/frame_pai.h"

namespace quenbal::shell {

class TKeyboardGuard;
class TRouteControl;

enum TMsgType { mtMessage = 0, mtDialog = 1 };
enum TMsgIco { miConfirmation = 0, miError = 1, miWarning = 2 };

using TMsgAction = std::function<void()>;

inline constexpr const char* kMessageRoute = "APPLICATION/MESSAGE";

class IMsg {
  public:
    virtual ~IMsg() = default;
    virtual std::shared_ptr<IMsg> setMessageType(TMsgType value) = 0;
    virtual std::shared_ptr<IMsg> setMessageText(const QString& value) = 0;
    virtual std::shared_ptr<IMsg> setIconType(TMsgIco value) = 0;
    virtual std::shared_ptr<IMsg> setBtnConfirmationClick(TMsgAction value) = 0;
    virtual TMsgAction getBtnConfirmationClick() const = 0;
    virtual std::shared_ptr<IMsg> setBtnConfirmationText(const QString& value) = 0;
    virtual std::shared_ptr<IMsg> setBtnNegationClick(TMsgAction value) = 0;
    virtual TMsgAction getBtnNegationClick() const = 0;
    virtual std::shared_ptr<IMsg> setBtnNegationText(const QString& value) = 0;
    virtual std::shared_ptr<IMsg> setErrorText(const QString& value) = 0;
    // The box the message is about: it gets the keyboard when the dialog closes (by default the
    // focus returns to where it was when the dialog opened).
    virtual std::shared_ptr<IMsg> setFocusOnClose(QWidget* value) = 0;
    // A question both of whose answers act: Escape closes it without either (by default Escape
    // presses the confirmation, the safe answer).
    virtual std::shared_ptr<IMsg> setEscapeAnswersNothing(bool value) = 0;
    // "type", "icon", "message", "confirmationCaption", "negationCaption", "errorText", all text;
    // "escape" "close" for a question that Escape closes without an answer.
    virtual json::Value ToParams() const = 0;
    // Opens the dialog on the main window, else on the point-of-sale window, and hands the frame
    // the two actions 600 ms later.
    virtual void Show() = 0;
};

class TMsg : public IMsg, public std::enable_shared_from_this<TMsg> {
  public:
    static constexpr int kHandOverMs = 600;
    static constexpr int kReleaseDelayMs = 600;

    // The last reference's release is deferred by 600 ms on the interface thread.
    static std::shared_ptr<IMsg> New();

    std::shared_ptr<IMsg> setMessageType(TMsgType value) override;
    std::shared_ptr<IMsg> setMessageText(const QString& value) override;
    std::shared_ptr<IMsg> setIconType(TMsgIco value) override;
    std::shared_ptr<IMsg> setBtnConfirmationClick(TMsgAction value) override;
    TMsgAction getBtnConfirmationClick() const override { return FBtnConfirmationClick; }
    std::shared_ptr<IMsg> setBtnConfirmationText(const QString& value) override;
    std::shared_ptr<IMsg> setBtnNegationClick(TMsgAction value) override;
    TMsgAction getBtnNegationClick() const override { return FBtnNegationClick; }
    std::shared_ptr<IMsg> setBtnNegationText(const QString& value) override;
    std::shared_ptr<IMsg> setErrorText(const QString& value) override;
    std::shared_ptr<IMsg> setFocusOnClose(QWidget* value) override;
    std::shared_ptr<IMsg> setEscapeAnswersNothing(bool value) override;
    json::Value ToParams() const override;
    void Show() override;

    // Requests alive (created and not yet released), for tests of the deferred release.
    static int LiveCount();

  private:
    TMsg();
    ~TMsg();
    struct Release;
    friend struct Release;

    TMsgType FMessageType = mtMessage;
    QString FMessageText;
    TMsgIco FIconType = miConfirmation;
    TMsgAction FBtnConfirmationClick;
    TMsgAction FBtnNegationClick;
    QString FBtnConfirmationText;
    QString FBtnNegationText;
    QString FErrorText;
    QPointer<QWidget> FFocusOnClose;
    bool FEscapeAnswersNothing = false;
};

class TFrmMessage : public TFrmPai {
    Q_OBJECT
  public:
    static constexpr int kPanelMs = 400;
    static constexpr int kPanelHideMs = 420;

    explicit TFrmMessage(QWidget* owner = nullptr);

    // Registers the frame class "TFrmMessage" (again and again does no harm).
    static void RegisterClass();

    void setParams(const json::Value& params) override;
    void LoadLayout() override;
    void FrameEnter() override;
    void FrameExit();
    void FrameKeyUp(QObject* sender, int& key, QChar& keyChar, Qt::KeyboardModifiers shift) override;

    void rcMessageButtonClick();
    void Rectangle3Click();
    void Rectangle6Click();
    void rcMessageErrorClick();
    void rcMessageErrrorCloseClick();

    // The actions of the dialog on show, handed over by TMsg::Show.
    TMsgAction ClickConfirmation;
    TMsgAction ClickNegation;

    int IconIndex() const { return iconIndex_; }
    bool ErrorPanelOpen() const;

    // While shown the dialog owns the keyboard: the default button has the focus, Enter presses
    // the focused button, Escape the safe one, Tab/Shift+Tab and the arrows move between buttons.
    // The default and safe button: "Entendi" (or the message's caption), the confirmation of a
    // question ("Manter"), "Esconder erro" while the error panel is up.
    TControl* DefaultButton() const;
    // The buttons the keyboard reaches now, left to right.
    QList<TControl*> KeyboardButtons() const;
    // Gives the focus to the default button (after the frame has been shown).
    void FocusDefaultButton();
    // Where the focus goes when the dialog closes (see IMsg::setFocusOnClose).
    QPointer<QWidget> FocusOnClose;

    // Message face
    TLayout* lyMessage = nullptr;
    TRectangle* rcMessageBand = nullptr;
    TRectangle* rcMessageIcon = nullptr;
    TLine* lnMessage = nullptr;
    TText* txMessageText = nullptr;
    TRectangle* rcMessageButton = nullptr;
    TText* txMessageButton = nullptr;
    TRectangle* rcMessageButtonIcon = nullptr;
    TRectangle* rcMessageError = nullptr;
    TText* txMessageError = nullptr;
    // Dialog face
    TLayout* lyDialog = nullptr;
    TRectangle* rcDialogBand = nullptr;
    TCircle* crDialogIcon = nullptr;
    TText* txDialogIcon = nullptr;
    TLine* lnDialog = nullptr;
    TText* txDialogText = nullptr;
    TRectangle* Rectangle3 = nullptr;  // confirm
    TText* txDialogConfirm = nullptr;
    TRectangle* Rectangle6 = nullptr;  // negate
    TText* txDialogNegation = nullptr;
    // Error panel
    TLayout* lyError = nullptr;
    TRectangle* rcErrorBox = nullptr;
    TText* txErrorTitle = nullptr;
    TVertScrollBox* vsError = nullptr;
    TText* txErrorMessage = nullptr;
    TRectangle* rcMessageErrrorClose = nullptr;
    TText* txMessageErrrorClose = nullptr;

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;

  private:
    void MoveFocus(int step);
    void RetakeKeyboard();
    void ShowIcon(int index);
    void OpenErrorPanel();
    void CloseErrorPanel();
    void CloseDialog();
    void LayoutErrorText();

    int iconIndex_ = 0;
    bool escapeAnswersNothing_ = false;
    quint64 panelGeneration_ = 0;
    TKeyboardGuard* keyboard_ = nullptr;
    QPointer<QWidget> returnedTo_;  // where the keyboard went when the dialog last closed
};

}  // namespace quenbal::shell
