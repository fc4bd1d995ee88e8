// The login screen against the sandbox platform in-process, in the main window offscreen: the
// intro and the panel, the button, the outcomes of a login and what it leaves in the local
// database, the remembered login after a restart, the remembered company, the keyboard alone, and
// an interface that never stalls while the platform is slow.
#include "screens/frm_login.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include "common/json_helpers.h"
#include "common/security.h"
#include "screens/frm_cobranca.h"
#include "shell/contrast.h"
#include "shell/edit.h"
#include "shell/message_dialog.h"
#include "shell/route_controller.h"
#include "shell/wait.h"
#include "store/query.h"
#include "tests/screens/screens_fixture.h"

namespace quenbal::screens::test {
namespace {

constexpr const char* kLogin = "LOGIN/ABERTURA";
constexpr const char* kCobranca = "FINANCEIRO/COBRANCA";
constexpr const char* kMensagem = "APPLICATION/MESSAGE";

class Login : public ScreensTest {
  protected:
    // The main window on the login screen with the panel up (the intro over, nobody remembered).
    TFrmLogin& Panel() {
        ShowMainWindow();
        EXPECT_TRUE(WaitForRoute(kLogin));
        TFrmLogin* login = Frame<TFrmLogin>(kLogin);
        EXPECT_NE(login, nullptr);
        EXPECT_TRUE(WaitFor([login] { return PanelSettled(*login) && !Overlay(); }));
        return *login;
    }
    template <class T>
    T* Frame(const std::string& route) const {
        const auto active = window_->route->ActiveFrame();
        return active && active->getRoute() == route ? qobject_cast<T*>(active->getReference()) : nullptr;
    }
    // The panel is up and has stopped moving (its easing passes its final place on the way).
    static bool PanelSettled(const TFrmLogin& login) {
        return login.PainelVisivel() && login.rcLayoutLogin->y() == 82 + 20 &&
               !::quenbal::test::Animating(login.rcLayoutLogin);
    }
    // The wait overlay is up.
    static bool Overlay() {
        auto* wait = static_cast<shell::TWait*>(Dm->wait.get());
        return wait->Layout() != nullptr && wait->Layout()->isVisible();
    }
    shell::TFrmMessage* Message() const { return Frame<shell::TFrmMessage>(kMensagem); }
    // Rows of the local database, one text per row with the columns joined by "|".
    std::vector<std::string> Rows(const std::string& sql) const {
        const auto query = Dm->AbrirQuery(nullptr, "");
        query->open(sql);
        std::vector<std::string> out;
        for (query->first(); !query->eof(); query->next()) {
            std::string row;
            for (const auto& field : query->currentRow()) {
                row += (row.empty() ? "" : "|") + field.asString();
            }
            out.push_back(row);
            if (query->recordCount() == static_cast<int>(out.size())) {
                break;
            }
        }
        return out;
    }
    void Type(TFrmLogin& login, const std::string& email, const std::string& senha, bool lembrar) {
        login.edtUsuario->setText(QString::fromStdString(email));
        login.edtSenha->setText(QString::fromStdString(senha));
        login.cbLembrarLogin->setChecked(lembrar);
    }
    bool LoggedIn() { return WaitForRoute(kCobranca, 20000); }
    // What the sandbox answers a wrong password with.
    static std::string LastAnswer() {
        return R"({"status":"erro","codigo":"400","mensagem":"Usu\u00E1rio ou senha inv\u00E1lidos."})";
    }
    // The client library's login cache answers a login with the same password locally.
    void ForgetLoginCache() { std::filesystem::remove_all(dir_ / "data" / "talvenorSDK"); }
};

TEST_F(Login, AfterTheIntroThePanelIsUpAndTheButtonFollowsTheBoxes) {
    TFrmLogin& login = Panel();
    EXPECT_EQ(login.rcLayoutLogin->Tag(), 1);
    EXPECT_TRUE(login.edtUsuario->hasFocus());
    EXPECT_EQ(login.txNome->Text(), "Quenbal - SANDBOX");
    EXPECT_EQ(login.rcLogo->x(), 0);
    EXPECT_EQ(login.rcLogo->y(), 3);
    struct Case {
        const char* email;
        const char* senha;
        bool enabled;
    };
    const Case cases[] = {
        {"", "", false}, {kAna, "", false}, {kAna, "   ", false}, {"  ", kSenha, false}, {kAna, kSenha, true},
    };
    for (const Case& c : cases) {
        login.edtUsuario->setText(c.email);
        login.edtSenha->setText(c.senha);
        EXPECT_EQ(login.rcBtnLogar->isEnabled(), c.enabled) << c.email << " / '" << c.senha << "'";
    }
    // The pictures once the labels have floated up.
    ASSERT_TRUE(WaitFor([&] { return login.edtSenha->PlaceholderLabel()->Y() == shell::TEdit::kFloatY; }));
    Screenshot("login_painel");
}

TEST_F(Login, ARefusedOrIncompleteLoginStaysOnTheScreenAndSaysWhy) {
    TFrmLogin& login = Panel();
    server().clearRequests();

    // Nothing typed in the e-mail: said, and nothing sent.
    Type(login, "", kSenha, false);
    login.rcBtnLogarClick();
    ASSERT_TRUE(WaitForRoute(kMensagem));
    EXPECT_EQ(Message()->txMessageText->Text(), "Desculpe, usuário ou senha não informado.");
    EXPECT_EQ(Message()->IconIndex(), shell::miError);
    EXPECT_TRUE(Requests("POST", "/api/v1/Login/Logar").empty());
    Message()->rcMessageButtonClick();
    ASSERT_TRUE(WaitForRoute(kLogin));

    // A wrong password: said, with the platform's answer behind "Ver erro"; the boxes keep it.
    Type(login, kAna, "x", false);
    login.rcBtnLogarClick();
    ASSERT_TRUE(WaitForRoute(kMensagem));
    EXPECT_EQ(Message()->txMessageText->Text(), "Desculpe, usuário ou senha não encontrados.");
    Message()->rcMessageErrorClick();  // "Ver erro"
    EXPECT_TRUE(WaitFor([this] { return Message()->ErrorPanelOpen(); }));
    // The platform's answer as it came.
    EXPECT_EQ(Message()->txErrorMessage->Text().toStdString(),
              server().requests().empty() ? "" : LastAnswer());
    Message()->rcMessageErrrorCloseClick();
    ASSERT_TRUE(WaitFor([this] { return !Message()->ErrorPanelOpen(); }));
    EXPECT_EQ(Requests("POST", "/api/v1/Login/Logar").size(), 1u);
    Message()->rcMessageButtonClick();
    ASSERT_TRUE(WaitForRoute(kLogin));
    EXPECT_EQ(login.edtUsuario->text().toStdString(), kAna);
    EXPECT_EQ(login.edtSenha->text(), "x");
    EXPECT_TRUE(Rows("select usu_idpk from usuario").empty());

    // The platform failing is not a wrong password.
    sandbox::Fault failure;
    failure.pathPrefix = "/api/v1/Login";
    failure.kind = sandbox::FaultKind::ServerError;
    server().addFault(failure);
    Type(login, kAna, kSenha, false);
    login.rcBtnLogarClick();
    ASSERT_TRUE(WaitForRoute(kMensagem));
    EXPECT_EQ(Message()->txMessageText->Text(),
              "Desculpe, neste momento não foi possível acessar a plataforma de pagamentos.");
}

TEST_F(Login, ARememberedLoginIsWrittenWholeAndLogsInAgainAtTheNextStart) {
    TFrmLogin& login = Panel();
    Type(login, kAna, kSenha, true);
    login.rcBtnLogarClick();
    ASSERT_TRUE(LoggedIn());
    Screenshot("cobranca_depois_do_login");
    EXPECT_TRUE(login.edtUsuario->text().isEmpty());
    EXPECT_TRUE(login.edtSenha->text().isEmpty());
    const auto usuario = Rows("select usu_idpk, login_automatico, usu_senha from usuario");
    ASSERT_EQ(usuario.size(), 1u);
    EXPECT_TRUE(usuario[0].starts_with("1|S|qbx")) << usuario[0];
    EXPECT_EQ(UnscrambleText(usuario[0].substr(4)), kSenha);
    EXPECT_EQ(Rows("select use_empresa_idpk, padrao from usuario_empresa"), std::vector<std::string>{"1|S"});
    EXPECT_EQ(Dm->qrUsuarioEmpresa().field("use_empresa_idpk").asInteger(), 1);
    EXPECT_FALSE(Rows("select upp_idpk from usuario_tipo_permissao").empty());

    // A restart on the same folders logs the remembered user in without typing. Without the
    // client's login cache the platform itself must accept the password sent.
    StopProgram();
    server().clearRequests();
    ForgetLoginCache();
    StartDataModule();
    ShowMainWindow();
    ASSERT_TRUE(LoggedIn());
    const auto logins = Requests("POST", "/api/v1/Login/Logar");
    ASSERT_EQ(logins.size(), 1u);
    const json::Value body = json::Parse(logins[0].body).value_or(json::Value());
    EXPECT_EQ(JsonGetString(&body, "senha"), kSenha);
}

TEST_F(Login, AFailedRememberedLoginLeavesNoPasswordToReveal) {
    TFrmLogin& login = Panel();
    Type(login, kAna, kSenha, true);
    login.rcBtnLogarClick();
    ASSERT_TRUE(LoggedIn());
    StopProgram();
    server().setPassword(kAna, "trocada");
    ForgetLoginCache();
    StartDataModule();
    ShowMainWindow();
    ASSERT_TRUE(WaitForRoute(kMensagem, 20000));
    EXPECT_EQ(Message()->txMessageText->Text(), "Desculpe, usuário ou senha não encontrados.");
    Message()->rcMessageButtonClick();
    ASSERT_TRUE(WaitForRoute(kLogin));
    TFrmLogin* again = Frame<TFrmLogin>(kLogin);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->edtUsuario->text().toStdString(), kAna);
    EXPECT_TRUE(again->edtSenha->text().isEmpty());
}

TEST_F(Login, TheSameUserKeepsTheChosenCompanyAndLogoutReturnsToTheFilledPanel) {
    TFrmLogin& login = Panel();
    Type(login, kCarlos, kSenha, false);
    login.rcBtnLogarClick();
    ASSERT_TRUE(LoggedIn());
    EXPECT_EQ(
        Rows("select use_empresa_idpk from usuario_empresa where padrao = 'S' order by use_empresa_idpk"),
        (std::vector<std::string>{"2", "3", "4"}));  // a first login marks every link
    // Carlos chooses company 3, as the selection panel does.
    const auto choose = Dm->AbrirQuery(nullptr, "");
    choose->setSql(
        "update usuario_empresa set padrao = case when use_empresa_idpk = 3 then 'S' else 'N' end");
    choose->execute();
    Dm->SetUsuario("2");
    ASSERT_EQ(Dm->qrUsuarioEmpresa().field("use_empresa_idpk").asInteger(), 3);

    auto* cobranca = Frame<TFrmCobranca>(kCobranca);
    ASSERT_NE(cobranca, nullptr);
    login.cbLembrarLogin->setChecked(true);  // as left by a remembered login
    cobranca->Deslogar();
    ASSERT_TRUE(WaitForRoute(kLogin));
    EXPECT_TRUE(Rows("select usu_idpk from usuario").empty());
    EXPECT_EQ(login.edtUsuario->text().toStdString(), kCarlos);
    EXPECT_TRUE(login.edtSenha->text().isEmpty());
    // The next person at a shared till is not remembered by default.
    EXPECT_FALSE(login.cbLembrarLogin->isChecked());
    EXPECT_TRUE(WaitFor([&] { return PanelSettled(login) && login.edtSenha->hasFocus(); }));
    EXPECT_EQ(login.txNome->Text(), "Quenbal - SANDBOX");  // the suffix once, also after a return

    login.edtSenha->setText(kSenha);
    login.rcBtnLogarClick();
    ASSERT_TRUE(LoggedIn());
    EXPECT_EQ(Rows("select use_empresa_idpk from usuario_empresa where padrao = 'S'"),
              std::vector<std::string>{"3"});
}

TEST_F(Login, AnotherUsersRowsAreNeverKeptNorTheirCompanyRemembered) {
    TFrmLogin& login = Panel();
    Type(login, kCarlos, kSenha, true);
    login.rcBtnLogarClick();
    ASSERT_TRUE(LoggedIn());
    auto* cobranca = Frame<TFrmCobranca>(kCobranca);
    ASSERT_NE(cobranca, nullptr);
    // Ana logs in on the same computer without Carlos logging out first: only her rows remain.
    window_->route->Open(kLogin);
    ASSERT_TRUE(WaitForRoute(kLogin));
    Type(login, kAna, kSenha, true);
    login.rcBtnLogarClick();
    ASSERT_TRUE(LoggedIn());
    EXPECT_EQ(Rows("select usu_idpk from usuario"), std::vector<std::string>{"1"});
    EXPECT_EQ(Rows("select use_usuario_idpk, padrao from usuario_empresa"), std::vector<std::string>{"1|S"});
    EXPECT_EQ(Rows("select count(*) from usuario where login_automatico = 'S'"),
              std::vector<std::string>{"1"});
}

TEST_F(Login, ASessionThatCannotBeWrittenKeepsTheOperatorOnTheLoginScreen) {
    TFrmLogin& login = Panel();
    // A permission row that cannot be written (its table is gone): nothing of the session may stay.
    const auto drop = Dm->AbrirQuery(nullptr, "");
    drop->setSql("drop table usuario_tipo_permissao");
    drop->execute();
    Type(login, kAna, kSenha, true);
    login.rcBtnLogarClick();
    ASSERT_TRUE(WaitForRoute(kMensagem, 20000));
    EXPECT_EQ(Message()->txMessageText->Text(),
              "Desculpe, não foi possível gravar o seu login neste computador. Tente novamente.");
    EXPECT_TRUE(Rows("select usu_idpk from usuario").empty());
    EXPECT_TRUE(Rows("select use_idpk from usuario_empresa").empty());
}

TEST_F(Login, TheEyeAndTheLinks) {
    TFrmLogin& login = Panel();
    login.edtSenha->setText(kSenha);
    login.rcExibirSenhaClick();
    EXPECT_EQ(login.edtSenha->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(login.rcExibirSenha->Tag(), 1);
    login.rcExibirSenhaClick();
    EXPECT_EQ(login.edtSenha->echoMode(), QLineEdit::Password);
    EXPECT_EQ(login.rcExibirSenha->Tag(), 0);

    login.txRedefinirSenhaClick();
    ASSERT_TRUE(WaitFor([this] { return !opened_.empty(); }));
    EXPECT_EQ(opened_.front().toString().toStdString(), Dm->GetBaseUrl() + "/#/auth/forgot-password");
    EXPECT_TRUE(WaitForRoute(kLogin));
}

// An operator logs in with the keyboard alone: typing goes to the e-mail box, Tab to the password,
// Enter logs in.
TEST_F(Login, TheKeyboardAloneLogsIn) {
    TFrmLogin& login = Panel();
    QWidget* focused = QApplication::focusWidget();
    ASSERT_EQ(focused, login.edtUsuario);
    QTest::keyClicks(focused, kAna);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), login.edtSenha);
    QTest::keyClicks(QApplication::focusWidget(), kSenha);
    // Tab walks the panel in the order it is read, and Shift+Tab back.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), login.rcExibirSenha);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), login.cbLembrarLogin);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), login.rcBtnLogar);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), login.txRedefinirSenha);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), login.rcBtnNovaConta);
    for (int i = 0; i < 5; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
    }
    ASSERT_EQ(QApplication::focusWidget(), login.edtSenha);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(LoggedIn());
    EXPECT_EQ(Dm->qrUsuario().field("usu_email").asString(), kAna);
    EXPECT_EQ(Dm->qrUsuarioEmpresa().field("use_empresa_idpk").asInteger(), 1);
}

// Enter on the focused "Lembrar meu login" box logs in, as on the boxes above it; Space still
// toggles it.
TEST_F(Login, EnterOnTheRememberBoxLogsIn) {
    TFrmLogin& login = Panel();
    login.edtUsuario->setText(kAna);
    login.edtSenha->setText(kSenha);
    login.cbLembrarLogin->setChecked(false);
    login.cbLembrarLogin->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), login.cbLembrarLogin);
    QTest::keyClick(login.cbLembrarLogin, Qt::Key_Space);
    EXPECT_TRUE(login.cbLembrarLogin->isChecked());
    QTest::keyClick(login.cbLembrarLogin, Qt::Key_Return);
    ASSERT_TRUE(LoggedIn());
    EXPECT_EQ(Dm->qrUsuario().field("usu_email").asString(), kAna);
    EXPECT_TRUE(login.cbLembrarLogin->isChecked());  // Enter did not toggle it
}

// While the platform takes 3 s to answer the login, the interface keeps its pace: a 20 ms heartbeat
// never sees a gap over 100 ms.
TEST_F(Login, TheInterfaceNeverStallsWhileTheLoginWaits) {
    TFrmLogin& login = Panel();
    sandbox::Fault slow;
    slow.pathPrefix = "/api/v1/Login/Logar";
    slow.kind = sandbox::FaultKind::Timeout;
    slow.delayMs = 3000;
    server().addFault(slow);
    Type(login, kAna, kSenha, false);

    ::quenbal::test::Heartbeat heartbeat;
    login.rcBtnLogarClick();
    const bool entered = LoggedIn();
    heartbeat.Stop();
    ASSERT_TRUE(entered);
    EXPECT_GE(heartbeat.Elapsed(), 3000);
    EXPECT_LE(heartbeat.Longest(), 100)
        << "the interface thread stalled for " << heartbeat.Longest() << " ms";
}

TEST_F(Login, TheBrandColourReachesTheScreen) {
    StopProgram();
    WriteLayout("#1A2B3C");
    StartDataModule();
    TFrmLogin& login = Panel();
    // The button keeps the navy; the name and the line over the black background are the navy
    // lightened until they read there.
    EXPECT_EQ(login.rcBtnLogar->Fill(), QColor("#1A2B3C"));
    for (const auto& [shown, minimum] : {std::pair{login.lnLogin->Fill(), shell::kContrastMark},
                                         std::pair{login.txNome->FontColor(), shell::kContrastText}}) {
        EXPECT_EQ(shown.toHsl().hslHue(), QColor("#1A2B3C").toHsl().hslHue());
        EXPECT_GE(shell::ContrastRatio(shown, shell::FillBehind(login.txNome)), minimum);
    }
    EXPECT_EQ(login.txBtnLogar->FontColor(), QColor("#FFFFFF"));  // the brand's button text
    login.edtUsuario->setText(kAna);
    login.edtSenha->setText(kSenha);
    login.cbLembrarLogin->setChecked(true);
    ASSERT_TRUE(WaitFor([&] { return login.edtSenha->PlaceholderLabel()->Y() == shell::TEdit::kFloatY; }));
    Screenshot("login_marca_1A2B3C");
}

}  // namespace
}  // namespace quenbal::screens::test
