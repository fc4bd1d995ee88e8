// Renders the dialog faces, the error panel, a toast, the wait overlay and edit boxes to PNG
// files in the build folder, for a look at the finished screens.
#include <QDir>

#include "shell/colors.h"
#include "shell/edit.h"
#include "shell/form_principal.h"
#include "shell/frame_registry.h"
#include "shell/message_dialog.h"
#include "shell/route_controller.h"
#include "shell/toast_message.h"
#include "shell/wait.h"
#include "tests/shell/shell_test_support.h"

namespace quenbal::shell::test {
namespace {

// A stand-in login screen with two edit boxes and a brand-coloured button.
class SampleLogin : public TFrmPai {
  public:
    explicit SampleLogin(QWidget* owner) : TFrmPai(owner) {
        QWidget* content = vsScroll->Content();
        auto* title = new TText(QStringLiteral("Bem-vindo"), content);
        title->setFontSize(24);
        title->setBold(true);
        title->setFontColor(QColor::fromRgba(palette::Text));
        title->setBounds(20, 60, 330, 36);
        auto* line = new TLine(content);
        line->setTag(kBrandTag);
        line->setStroke(QColor::fromRgba(palette::Brand));
        line->setStrokeThickness(3);
        line->setBounds(155, 104, 60, 3);
        email = AddEdit(content, QStringLiteral("E-mail"), 180);
        AddEdit(content, QStringLiteral("Senha"), 260)->setEchoMode(QLineEdit::Password);
        auto* button = new TRectangle(content);
        button->setTag(kBrandTag);
        button->setFill(QColor::fromRgba(palette::Brand));
        button->setStrokeKind(TBrushKind::None);
        button->setRadius(12);
        button->setBounds(20, 340, 330, 52);
        auto* caption = new TText(QStringLiteral("Entrar"), button);
        caption->setFontSize(15);
        caption->setBold(true);
        caption->setFontColor(QColor::fromRgba(palette::Panel));
        caption->setAlign(TAlignLayout::Client);
        MakeClickable(button, [](TControl*) {});
    }
    TEdit* email = nullptr;

  private:
    static TEdit* AddEdit(QWidget* parent, const QString& caption, int y) {
        TEdit* edit = TEdit::CreateLabelled(parent, caption);
        edit->setBoxGeometry(20, y, 330, 44);
        return edit;
    }
};

class Screenshots : public QtTest {
  protected:
    void SetUp() override {
        dir = QString::fromUtf8(QUENBAL_SCREENSHOT_DIR);
        ASSERT_TRUE(QDir().mkpath(dir));
        RegisterFrameClass("TFrmLogin", [](QWidget* o) -> QWidget* { return new SampleLogin(o); });
        window = std::make_unique<TFormPrincipal>();
        window->setWindowTitle(QStringLiteral("Quenbal"));
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        ASSERT_TRUE(WaitFor([this] { return Front() == "LOGIN/ABERTURA"; }));
    }
    void TearDown() override {
        window.reset();
        UnregisterFrameClass("TFrmLogin");
    }
    std::string Front() const {
        const auto active = window->route->ActiveFrame();
        return active ? active->getRoute() : std::string();
    }
    TFrmMessage* Show(const std::shared_ptr<IMsg>& msg) {
        msg->Show();
        if (!WaitFor([this] { return Front() == kMessageRoute && !window->route->TransitionRunning(); })) {
            return nullptr;
        }
        return qobject_cast<TFrmMessage*>(window->route->ActiveFrame()->getReference());
    }
    void Save(const char* name) {
        QTest::qWait(30);
        const QString path = dir + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png");
        EXPECT_TRUE(window->grab().save(path)) << path.toStdString();
    }
    QString dir;
    std::unique_ptr<TFormPrincipal> window;
};

TEST_F(Screenshots, RendersTheShellScreens) {
    auto* login = dynamic_cast<SampleLogin*>(window->route->ActiveFrame()->getReference());
    ASSERT_NE(login, nullptr);
    login->email->setFocus();
    login->email->insert(QStringLiteral("ana@exemplo.com.br"));
    QTest::qWait(350);
    Save("login_sample");

    const std::shared_ptr<IWait> wait = TWait::New(0.6);
    wait->open(login, QStringLiteral("Autenticando"));
    Save("wait_overlay");
    wait->close();

    TToastMessage::show(QStringLiteral("Link de compartilhamento copiado para a memória com sucesso!"), 4, 50,
                        tpBottom, QColor(Qt::black));
    QTest::qWait(700);
    Save("toast_bottom");
    TToastMessage::show(QStringLiteral("Não foi possível consultar o pagamento"), 2, 40, tpTop,
                        QColor::fromRgba(0xFFFF0000));
    QTest::qWait(700);
    Save("toast_top_red");
    TToastMessage::Layout()->hide();

    TFrmMessage* frame = Show(TMsg::New()->setMessageText(QStringLiteral("Cobrança gerada com sucesso!")));
    ASSERT_NE(frame, nullptr);
    Save("message_confirmation");
    frame->rcMessageButtonClick();
    ASSERT_TRUE(WaitFor([this] { return Front() == "LOGIN/ABERTURA"; }));

    frame = Show(
        TMsg::New()
            ->setIconType(miError)
            ->setMessageText(QStringLiteral(
                "Não foi possível gerar a cobrança.\r\n\r\nCertifique-se que sua conexão de internet está "
                "disponível e tente novamente!"))
            ->setErrorText(QStringLiteral("HTTP 500 Internal Server Error\n"
                                          "POST /api/v1/FinanceiroMovimentoPix\n"
                                          "{\"status\":\"erro\",\"mensagem\":\"Falha ao registrar a "
                                          "cobrança no banco\",\"codigo\":500}")));
    ASSERT_NE(frame, nullptr);
    Save("message_error");
    frame->rcMessageErrorClick();
    ASSERT_TRUE(WaitFor([frame] { return frame->lyError->Y() == 0; }, 1000));
    Save("message_error_panel");
    frame->rcMessageErrrorCloseClick();
    ASSERT_TRUE(WaitFor([frame] { return !frame->lyError->isVisible(); }, 1000));
    frame->rcMessageButtonClick();
    ASSERT_TRUE(WaitFor([this] { return Front() == "LOGIN/ABERTURA"; }));

    frame = Show(TMsg::New()->setIconType(miWarning)->setMessageText(
        QStringLiteral("Informe um valor maior que zero para gerar a cobrança.")));
    ASSERT_NE(frame, nullptr);
    Save("message_warning");
    frame->rcMessageButtonClick();
    ASSERT_TRUE(WaitFor([this] { return Front() == "LOGIN/ABERTURA"; }));

    frame =
        Show(TMsg::New()
                 ->setMessageType(mtDialog)
                 ->setMessageText(QStringLiteral("Atenção, a cobrança exibida ainda não foi recebida.\r\n\r\n"
                                                 "O que deseja fazer com esta cobrança?"))
                 ->setBtnConfirmationText(QStringLiteral("Manter"))
                 ->setBtnNegationText(QStringLiteral("Excluir")));
    ASSERT_NE(frame, nullptr);
    Save("dialog");

    // Half-way through the opening transition.
    frame->Rectangle6Click();
    ASSERT_TRUE(WaitFor([this] { return Front() == "LOGIN/ABERTURA"; }));
    TMsg::New()->setMessageText(QStringLiteral("Abrindo"))->Show();
    QTest::qWait(120);
    Save("dialog_opening");
}

}  // namespace
}  // namespace quenbal::shell::test
