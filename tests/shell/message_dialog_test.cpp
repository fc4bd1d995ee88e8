#include "shell/message_dialog.h"

#include <QApplication>
#include <QLineEdit>

#include "shell/form_principal.h"
#include "shell/frame_registry.h"
#include "shell/route_controller.h"
#include "shell/services.h"
#include "tests/shell/shell_test_support.h"

namespace quenbal::shell::test {
namespace {

constexpr const char* kHome = "FINANCEIRO/COBRANCA";

// The main window on the charge screen, ready for messages.
class MessageDialogTest : public QtTest {
  protected:
    void SetUp() override {
        window = std::make_unique<TFormPrincipal>();
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        ASSERT_TRUE(WaitFor([this] { return Front() == "LOGIN/ABERTURA"; }));
        window->route->Open(kHome);
        ASSERT_TRUE(WaitFor([this] { return Front() == kHome; }));
    }
    void TearDown() override { window.reset(); }

    std::string Front() const {
        const auto active = window->route->ActiveFrame();
        return active ? active->getRoute() : std::string();
    }
    // Shows `msg` and waits until the dialog is in front.
    TFrmMessage* ShowAndWait(const std::shared_ptr<IMsg>& msg) {
        msg->Show();
        if (!WaitFor([this] { return Front() == kMessageRoute; })) {
            return nullptr;
        }
        return qobject_cast<TFrmMessage*>(window->route->ActiveFrame()->getReference());
    }
    static void Click(TControl* element) {
        QTest::mouseClick(element, Qt::LeftButton, {}, element->rect().center());
    }

    Log log;
    ProbeScreens screens{&log};
    std::unique_ptr<TFormPrincipal> window;
};

TEST_F(MessageDialogTest, ParamsCarryEveryFieldAsTextInOrder) {
    const auto msg = TMsg::New()
                         ->setMessageType(mtDialog)
                         ->setIconType(miWarning)
                         ->setMessageText(QStringLiteral("Olá"))
                         ->setBtnConfirmationText(QStringLiteral("Manter"))
                         ->setBtnNegationText(QStringLiteral("Excluir"))
                         ->setErrorText(QStringLiteral("HTTP 500"));
    EXPECT_EQ(json::WriteCompact(msg->ToParams()),
              R"({"type":"dialog","icon":"miWarning","message":"Ol\u00E1","confirmationCaption":"Manter",)"
              R"("negationCaption":"Excluir","errorText":"HTTP 500"})");
    EXPECT_EQ(json::WriteCompact(TMsg::New()->ToParams()),
              R"({"type":"message","icon":"miConfirmation","message":"","confirmationCaption":"",)"
              R"("negationCaption":"","errorText":""})");
}

TEST_F(MessageDialogTest, MessageAndDialogFacesWithTheirDefaults) {
    TFrmMessage* frame = ShowAndWait(TMsg::New()->setMessageText(QStringLiteral("Cobrança gerada")));
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->lyMessage->isVisible());
    EXPECT_FALSE(frame->lyDialog->isVisible());
    EXPECT_EQ(frame->txMessageText->Text(), QStringLiteral("Cobrança gerada"));
    EXPECT_EQ(frame->txMessageButton->Text(), "Entendi");
    EXPECT_EQ(frame->IconIndex(), 0);
    EXPECT_FALSE(frame->rcMessageError->isVisible());
    EXPECT_EQ(frame->geometry(), window->lyCompleto->rect());

    frame->rcMessageButtonClick();
    ASSERT_TRUE(WaitFor([this] { return Front() == kHome; }));

    ASSERT_EQ(ShowAndWait(TMsg::New()->setMessageType(mtDialog)->setMessageText("Sair?")), frame);  // reused
    EXPECT_TRUE(frame->lyDialog->isVisible());
    EXPECT_FALSE(frame->lyMessage->isVisible());
    EXPECT_EQ(frame->txDialogConfirm->Text(), "Confirmar");
    EXPECT_EQ(frame->txDialogNegation->Text(), "Recusar");
    EXPECT_EQ(frame->txDialogText->Text(), "Sair?");

    ShowAndWait(TMsg::New()->setMessageType(mtDialog)->setBtnConfirmationText("Manter")->setBtnNegationText(
        "Excluir"));
    EXPECT_EQ(frame->txDialogConfirm->Text(), "Manter");
    EXPECT_EQ(frame->txDialogNegation->Text(), "Excluir");
}

TEST_F(MessageDialogTest, IconFollowsTheRequestAndUnknownIconTextsKeepThePreviousOne) {
    TFrmMessage* frame = ShowAndWait(TMsg::New()->setIconType(miError));
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->IconIndex(), 1);
    EXPECT_FALSE(frame->rcMessageIcon->FillBitmap().isNull());
    EXPECT_EQ(frame->rcMessageIcon->FillBitmap(), frame->rcMessageButtonIcon->FillBitmap());

    json::Value params = TMsg::New()->ToParams();
    *params.find("icon") = json::Value("miSomethingElse");
    frame->setParams(params);
    EXPECT_EQ(frame->IconIndex(), 1);  // carried over

    frame->setParams(TMsg::New()->setIconType(miWarning)->ToParams());
    EXPECT_EQ(frame->IconIndex(), 2);
    frame->setParams(TMsg::New()->ToParams());
    EXPECT_EQ(frame->IconIndex(), 0);
}

TEST_F(MessageDialogTest, ErrorTextShowsTheErrorButtonAndNarrowsTheButtonForGood) {
    TFrmMessage* frame =
        ShowAndWait(TMsg::New()->setIconType(miError)->setErrorText("HTTP 500: Internal Server Error"));
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->rcMessageError->isVisible());
    const qreal narrowed = frame->rcMessageButton->Width();
    EXPECT_EQ(narrowed, 330 - (frame->rcMessageError->Width() + 20));
    EXPECT_LE(frame->rcMessageButton->X() + narrowed, frame->rcMessageError->X());
    EXPECT_EQ(frame->txErrorMessage->Text(), "HTTP 500: Internal Server Error");

    frame->setParams(TMsg::New()->setErrorText("again")->ToParams());  // already side by side
    EXPECT_EQ(frame->rcMessageButton->Width(), narrowed);
    frame->setParams(TMsg::New()->ToParams());
    EXPECT_FALSE(frame->rcMessageError->isVisible());
    EXPECT_EQ(frame->rcMessageButton->Width(), narrowed);  // stays narrowed
}

TEST_F(MessageDialogTest, ActionsArriveAfterTheOpeningSoAnEarlyPressRunsNone) {
    int confirmed = 0;
    int negated = 0;
    const auto ask = [&] {
        return TMsg::New()
            ->setMessageType(mtDialog)
            ->setBtnConfirmationClick([&confirmed] { ++confirmed; })
            ->setBtnNegationClick([&negated] { ++negated; });
    };
    ask()->Show();
    // Started after the Show, this mark passes only once the hand-over's timer has fired.
    const TimerMark handOver(TMsg::kHandOverMs);
    ASSERT_TRUE(window->route->TransitionRunning());
    TFrmMessage* frame = nullptr;
    for (const auto& route : window->route->Routes()) {
        if (route->getRoute() == kMessageRoute) {
            frame = qobject_cast<TFrmMessage*>(route->getReference());
        }
    }
    ASSERT_NE(frame, nullptr);
    frame->Rectangle6Click();  // pressed before the actions were handed over
    EXPECT_TRUE(WaitFor([this] { return Front() == kHome; }));
    ASSERT_TRUE(handOver.Wait());
    EXPECT_EQ(negated, 0);
    EXPECT_EQ(Front(), kHome);
    EXPECT_FALSE(frame->ClickNegation);  // the late hand-over found the dialog gone

    ASSERT_EQ(ShowAndWait(ask()), frame);
    ASSERT_TRUE(WaitFor([frame] { return static_cast<bool>(frame->ClickNegation); }));
    log.clear();
    Click(frame->Rectangle6);
    EXPECT_EQ(negated, 1);
    EXPECT_EQ(confirmed, 0);
    EXPECT_TRUE(WaitFor([this] { return Front() == kHome; }));
    // The charge screen comes back as it was: no parameters, layout or enter again.
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(frame->ClickConfirmation);  // cleared on exit
}

TEST_F(MessageDialogTest, AnActionMayShowTheNextMessage) {
    TFrmMessage* frame = ShowAndWait(TMsg::New()->setBtnConfirmationClick(
        [] { TMsg::New()->setIconType(miWarning)->setMessageText("Segunda")->Show(); }));
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(WaitFor([frame] { return static_cast<bool>(frame->ClickConfirmation); }));
    frame->rcMessageButtonClick();
    ASSERT_TRUE(WaitFor([this] { return !window->route->TransitionRunning() && Front() == kMessageRoute; }));
    EXPECT_EQ(frame->txMessageText->Text(), "Segunda");
    EXPECT_EQ(frame->IconIndex(), 2);
    EXPECT_TRUE(frame->isVisible());
}

TEST_F(MessageDialogTest, BackKeyClosesTheErrorPanelButNeverTheDialog) {
    TFrmMessage* frame = ShowAndWait(TMsg::New()->setIconType(miError)->setErrorText("detalhe técnico"));
    ASSERT_NE(frame, nullptr);
    Click(frame->rcMessageError);
    EXPECT_TRUE(frame->lyError->isVisible());
    EXPECT_EQ(frame->lyError->Tag(), 1);
    EXPECT_EQ(frame->lyError->Y(), frame->Height());  // starts just below the frame
    EXPECT_TRUE(WaitFor([frame] { return frame->lyError->Y() == 0; }));

    const auto pressBack = [this] {
        int key = vk::HardwareBack;
        QChar ch;
        window->DoKeyUp(window.get(), key, ch, Qt::NoModifier);
        return key;
    };
    EXPECT_EQ(pressBack(), 0);
    EXPECT_TRUE(WaitFor([frame] { return !frame->lyError->isVisible(); }));
    EXPECT_EQ(frame->lyError->Tag(), 0);

    // Swallowed with the panel closed. A closing would go back in the history at once and leave
    // the screen below on its way in; nothing of that happens, now or once the queued steps ran.
    const auto history = window->route->History().size();
    EXPECT_EQ(pressBack(), 0);
    EXPECT_EQ(window->route->History().size(), history);
    EXPECT_FALSE(window->route->TransitionRunning());
    ASSERT_TRUE(RunQueuedSteps());
    EXPECT_EQ(Front(), kMessageRoute);
    EXPECT_TRUE(frame->isVisible());

    // The close button slides it down as well.
    frame->rcMessageErrorClick();
    EXPECT_TRUE(WaitFor([frame] { return frame->lyError->Y() == 0; }));
    Click(frame->rcMessageErrrorClose);
    EXPECT_TRUE(WaitFor([frame] { return !frame->lyError->isVisible(); }));
}

TEST_F(MessageDialogTest, ReleaseOfTheLastReferenceIsDeferred) {
    // Earlier tests' requests are released first, so only this one's release is counted below.
    ASSERT_TRUE(WaitFor([] { return TMsg::LiveCount() == 0; }));
    {
        auto msg = TMsg::New()->setMessageText("x");
        EXPECT_EQ(TMsg::LiveCount(), 1);
    }
    EXPECT_EQ(TMsg::LiveCount(), 1);
    EXPECT_TRUE(WaitFor([] { return TMsg::LiveCount() == 0; }));
}

// Inside the point-of-sale window there is no main window and the window's own controls lie
// under the frames: the dialog is the only route and closing removes it.
TEST_F(MessageDialogTest, InThePointOfSaleWindowClosingRemovesTheDialog) {
    window.reset();
    ASSERT_EQ(MainWindow(), nullptr);
    TFormPai pos;
    pos.resize(800, 600);
    SetPointOfSaleWindow(&pos);
    pos.show();
    pos.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&pos));
    ASSERT_NE(pos.route, nullptr);

    int confirmed = 0;
    TMsg::New()
        ->setMessageText("Pagamento recebido")
        ->setBtnConfirmationClick([&confirmed] { ++confirmed; })
        ->Show();
    ASSERT_TRUE(WaitFor([&pos] {
        return pos.route->ActiveFrame() && pos.route->ActiveFrame()->getRoute() == kMessageRoute;
    }));
    auto* frame = qobject_cast<TFrmMessage*>(pos.route->ActiveFrame()->getReference());
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->size(), QSize(800, 600));
    ASSERT_TRUE(WaitFor([frame] { return static_cast<bool>(frame->ClickConfirmation); }));
    QPointer<TFrmMessage> guard(frame);
    Click(frame->rcMessageButton);
    EXPECT_EQ(confirmed, 1);
    EXPECT_EQ(pos.route->ActiveFrame(), nullptr);
    EXPECT_TRUE(pos.route->History().empty());
    EXPECT_TRUE(guard.isNull() || !guard->isVisible());

    // The next message opens again.
    TMsg::New()->setMessageText("Outra")->Show();
    EXPECT_TRUE(WaitFor([&pos] {
        return pos.route->ActiveFrame() && pos.route->ActiveFrame()->getRoute() == kMessageRoute;
    }));
    SetPointOfSaleWindow(nullptr);
}

// The keyboard while a dialog is up: keys go to the dialog's buttons only, Enter presses the
// focused or default one, Escape the safe one, Tab and the arrows move between them; closed, the
// focus returns to where it was or to the box the message names.
TEST_F(MessageDialogTest, TheDialogOwnsTheKeyboardAndGivesItBack) {
    QWidget* screen = window->route->ActiveFrame()->getReference();
    auto* amount = new QLineEdit(screen);
    amount->setObjectName("amount");
    auto* note = new QLineEdit(screen);
    note->setObjectName("note");
    amount->show();
    note->show();
    struct Case {
        const char* what;
        TMsgType type;
        bool focusOnAmount;             // the message names the amount
        std::vector<Qt::Key> keys;      // typed at the dialog, in order
        const char* focusedBeforeLast;  // object name of the focused button before the last key
        const char* ran;                // the action the keys ran
        const char* focusAfter;
    };
    const Case cases[] = {
        {"Enter on Entendi", mtMessage, false, {Qt::Key_Return}, "rcMessageButton", "confirm", "note"},
        {"Escape on a message", mtMessage, true, {Qt::Key_Escape}, "rcMessageButton", "confirm", "amount"},
        {"Space on Entendi", mtMessage, false, {Qt::Key_Space}, "rcMessageButton", "confirm", "note"},
        {"Enter on the safe Manter", mtDialog, false, {Qt::Key_Return}, "Rectangle3", "confirm", "note"},
        {"Escape keeps", mtDialog, false, {Qt::Key_Tab, Qt::Key_Escape}, "Rectangle6", "confirm", "note"},
        {"Tab reaches Excluir",
         mtDialog,
         false,
         {Qt::Key_Tab, Qt::Key_Return},
         "Rectangle6",
         "negate",
         "note"},
        {"Tab cycles back",
         mtDialog,
         false,
         {Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Return},
         "Rectangle3",
         "confirm",
         "note"},
        {"Left reaches Excluir",
         mtDialog,
         true,
         {Qt::Key_Left, Qt::Key_Return},
         "Rectangle6",
         "negate",
         "amount"},
        {"Right comes back",
         mtDialog,
         false,
         {Qt::Key_Left, Qt::Key_Right, Qt::Key_Return},
         "Rectangle3",
         "confirm",
         "note"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        note->setFocus();
        note->setText("x");
        ASSERT_TRUE(note->hasFocus());
        std::string ran;
        auto msg = TMsg::New()
                       ->setMessageType(c.type)
                       ->setMessageText("Atenção")
                       ->setBtnConfirmationText(c.type == mtDialog ? "Manter" : "")
                       ->setBtnNegationText(c.type == mtDialog ? "Excluir" : "")
                       ->setBtnConfirmationClick([&ran] { ran = "confirm"; })
                       ->setBtnNegationClick([&ran] { ran = "negate"; })
                       ->setFocusOnClose(c.focusOnAmount ? amount : nullptr);
        TFrmMessage* frame = ShowAndWait(msg);
        ASSERT_NE(frame, nullptr);
        const TimerMark handOver(TMsg::kHandOverMs);
        ASSERT_TRUE(handOver.Wait());  // the actions have arrived
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_TRUE(frame->isAncestorOf(QApplication::focusWidget())) << "the dialog takes the focus";
        // Typed at the box behind, a key goes nowhere, and the next one reaches the dialog.
        QTest::keyClick(note, Qt::Key_7);
        EXPECT_EQ(note->text(), "x");
        EXPECT_EQ(Front(), kMessageRoute);
        for (std::size_t i = 0; i < c.keys.size(); ++i) {
            if (i + 1 == c.keys.size()) {
                EXPECT_EQ(QApplication::focusWidget()->objectName().toStdString(), c.focusedBeforeLast);
                EXPECT_TRUE(QApplication::focusWidget()->hasFocus());
            }
            QTest::keyClick(QApplication::focusWidget(), c.keys[i]);
        }
        ASSERT_TRUE(WaitFor([this] { return Front() == kHome; }));
        EXPECT_EQ(ran, c.ran);
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_EQ(QApplication::focusWidget()->objectName().toStdString(), c.focusAfter);
        // The key that closed the dialog does not act again on its release, and the box types.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_5);
        EXPECT_TRUE(qobject_cast<QLineEdit*>(QApplication::focusWidget())->text().endsWith("5"));
    }
}

// Message frames alive anywhere in the application.
int MessageFrames() {
    int count = 0;
    for (QWidget* widget : QApplication::allWidgets()) {
        count += qobject_cast<TFrmMessage*>(widget) != nullptr ? 1 : 0;
    }
    return count;
}

TEST_F(MessageDialogTest, NoWindowMeansNoDialog) {
    window.reset();
    ASSERT_EQ(MainWindow(), nullptr);
    ASSERT_EQ(PointOfSaleWindow(), nullptr);
    // The closed window's frames and the earlier requests are gone.
    ASSERT_TRUE(WaitFor([] { return MessageFrames() == 0 && TMsg::LiveCount() == 0; }));
    const auto windows = QApplication::topLevelWidgets().size();

    TMsg::New()->setMessageText("nada")->Show();  // nothing to open it on
    const TimerMark handOver(TMsg::kHandOverMs);
    ASSERT_TRUE(handOver.Wait());
    EXPECT_EQ(MessageFrames(), 0);  // no frame, not even a window of its own
    EXPECT_EQ(QApplication::topLevelWidgets().size(), windows);
    // Nothing keeps the request alive: it is released as any other.
    EXPECT_TRUE(WaitFor([] { return TMsg::LiveCount() == 0; }));
}

}  // namespace
}  // namespace quenbal::shell::test
