// The charge screen against the sandbox platform in-process, in the main window offscreen: the
// amount entry, the charge as the platform receives it, its failures, one charge per press, the
// company and account selection, the user list, the profile and the logout, the keyboard alone,
// and an interface that never stalls while the platform is slow.
#include "screens/frm_cobranca.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include "app/mensagens.h"
#include "common/clock.h"
#include "common/folders.h"
#include "common/json_helpers.h"
#include "common/open.h"
#include "common/text.h"
#include "screens/card_list.h"
#include "screens/frm_login.h"
#include "screens/painel_impressora.h"
#include "screens/painel_recebimentos.h"
#include "shell/contrast.h"
#include "shell/edit.h"
#include "shell/frame_registry.h"
#include "shell/message_dialog.h"
#include "shell/route_controller.h"
#include "shell/toast_message.h"
#include "shell/wait.h"
#include "store/query.h"
#include "tests/screens/screens_fixture.h"
#include "tests/support/process.h"
#include "tests/support/sandbox_configuration.h"

namespace quenbal::screens::test {
namespace {

constexpr const char* kLogin = "LOGIN/ABERTURA";
constexpr const char* kCobranca = "FINANCEIRO/COBRANCA";
constexpr const char* kPix = "FINANCEIRO/PIX";
constexpr const char* kMensagem = "APPLICATION/MESSAGE";
constexpr const char* kCriacao = "/api/v1/FinanceiroMovimento/PixInstantaneo";

// Types any text, accented letters included, as key events with their text.
void TypeText(QWidget* widget, const QString& text) {
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

// Stands in for the PIX screen: keeps the parameters it was opened with.
class PixProbe : public shell::TFrmPai {
  public:
    using TFrmPai::TFrmPai;
    void setParams(const json::Value& params) override { recebidos.push_back(params); }
    static inline std::vector<json::Value> recebidos;
};

class Cobranca : public ScreensTest {
  protected:
    void SetUp() override {
        ScreensTest::SetUp();
        PixProbe::recebidos.clear();
        shell::RegisterFrameClass("TFrmPix", [](QWidget* owner) -> QWidget* { return new PixProbe(owner); });
    }
    void TearDown() override {
        ScreensTest::TearDown();
        shell::UnregisterFrameClass("TFrmPix");
    }

    static std::vector<std::string> Texts(TFrmCobranca& tela) {
        std::vector<std::string> out;
        for (auto* card : Cards(tela)) {
            out.push_back(card->ItemTx->Text().toStdString() + " / " + card->DetailTx->Text().toStdString());
        }
        return out;
    }
    bool SelectionShows(TFrmCobranca& tela, std::size_t cards) {
        return WaitFor(
            [&] { return tela.lySelecaoGenerica->isVisible() && Cards(tela).size() == cards && !Overlay(); });
    }
    std::vector<std::string> Rows(const std::string& sql) const {
        const auto query = Dm->AbrirQuery(nullptr, "");
        query->open(sql);
        std::vector<std::string> out;
        for (int i = 0; i < query->recordCount(); ++i, query->next()) {
            std::string row;
            for (const auto& field : query->currentRow()) {
                row += (row.empty() ? "" : "|") + field.asString();
            }
            out.push_back(row);
        }
        return out;
    }
    void Type(QWidget* box, const QString& keys) { QTest::keyClicks(box, keys); }
};

TEST_F(Cobranca, TheAmountIsTypedAsCentsAndCapped) {
    TFrmCobranca& tela = Ana();
    QLineEdit* valor = tela.edtValor;
    struct Step {
        const char* what;
        std::function<void()> act;
        const char* shows;
    };
    const std::vector<Step> steps = {
        {"1", [&] { QTest::keyClick(valor, Qt::Key_1); }, "0,01"},
        {"2", [&] { QTest::keyClick(valor, Qt::Key_2); }, "0,12"},
        {"5", [&] { QTest::keyClick(valor, Qt::Key_5); }, "1,25"},
        {"backspace", [&] { QTest::keyClick(valor, Qt::Key_Backspace); }, "0,12"},
        {"a letter", [&] { QTest::keyClick(valor, Qt::Key_A); }, "0,12"},
        {"cleared", [&] { valor->clear(); }, "0,00"},
        {"100000", [&] { Type(valor, "100000"); }, "1.000,00"},
        {"cleared again", [&] { valor->clear(); }, "0,00"},
        // Eleven digits at most: the twelfth is refused and the amount stays exact in cents.
        {"twelve digits", [&] { Type(valor, "999999999999"); }, "999.999.999,99"},
    };
    for (const Step& step : steps) {
        step.act();
        EXPECT_EQ(valor->text().toStdString(), step.shows) << step.what;
        EXPECT_EQ(valor->cursorPosition(), valor->text().size()) << step.what;
    }
}

TEST_F(Cobranca, AZeroAmountIsRefusedWithoutARequest) {
    TFrmCobranca& tela = Ana();
    server().clearRequests();
    tela.rcBtnGerarClick();
    ASSERT_TRUE(WaitForRoute(kMensagem));
    EXPECT_EQ(Message()->txMessageText->Text(),
              "Atenção, informe um valor maior que zero para gerar esta cobrança PIX.");
    EXPECT_EQ(Message()->IconIndex(), shell::miWarning);
    EXPECT_TRUE(Requests("POST", kCriacao).empty());
}

TEST_F(Cobranca, AnasChargeReachesThePlatformAsTypedAndOpensThePixScreen) {
    TFrmCobranca& tela = Ana();
    EXPECT_EQ(tela.txEmpresa->Text(), "Padaria e Confeitaria Boa Vista Ltda - (Conta Quenbal)");
    EXPECT_FALSE(tela.lySelecaoGenerica->isVisible());
    EXPECT_EQ(Rows("select fco_idpk, fco_empresa_idpk, fco_tipo, fco_descricao, conta_selecionada from "
                   "financeiro_conta"),
              std::vector<std::string>{"101|1|P|Conta Quenbal|S"});
    Type(tela.edtValor, "1250");
    tela.edtMensagem->setText("Pão de queijo");
    // The picture once the message's label has floated above the box.
    ASSERT_TRUE(WaitFor([&] { return tela.edtMensagem->PlaceholderLabel()->Y() == shell::TEdit::kFloatY; }));
    EXPECT_EQ(tela.txIniciais->Text(), "A");
    Screenshot("cobranca_12_50");
    server().clearRequests();
    tela.rcBtnGerarClick();
    ASSERT_TRUE(WaitForRoute(kPix, 20000));

    const auto posts = Requests("POST", kCriacao);
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].query, "empresa_idpk=1&gerar_link_compartilhamento=S");
    const json::Value body = json::Parse(posts[0].body).value_or(json::Value());
    const json::Value* record = body.at("registros[0]");
    ASSERT_NE(record, nullptr);
    ASSERT_TRUE(record->find("fmp_valor") && record->find("fmp_valor")->isNumber());
    EXPECT_EQ(record->find("fmp_valor")->text(), "12.5");
    EXPECT_EQ(JsonGetString(record, "fmp_pix_tipo"), "I");
    EXPECT_EQ(JsonGetString(record, "fmp_financeiro_conta_idpk2"), "101");
    EXPECT_EQ(JsonGetString(record, "fmp_descricao"), "Pão de queijo");
    EXPECT_EQ(record->find("fmp_push_notification_token"), nullptr);

    ASSERT_EQ(PixProbe::recebidos.size(), 1u);
    const json::Value& params = PixProbe::recebidos.front();
    std::vector<std::string> keys;
    for (const auto& member : params.members()) {
        keys.push_back(member.name);
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"tipo", "fmp_valor", "fmp_idpk", "fmp_pix_tipo",
                                              "fmp_link_qrcode", "qrcode_filepath", "fmp_hash",
                                              "fmp_link_compartilhamento", "fmp_descricao"}));
    EXPECT_EQ(JsonGetString(&params, "tipo"), "NOVA_COBRANCA");
    EXPECT_TRUE(params.find("fmp_idpk")->isNumber());
    const std::string qrCode = JsonGetString(&params, "qrcode_filepath");
    EXPECT_EQ(qrCode, DocumentsFolder() + "QRCode.png");
    // The QR is drawn at once; its file follows from the platform's picture in the background.
    EXPECT_TRUE(QTest::qWaitFor([&] { return std::filesystem::exists(qrCode); }, 20000));
    EXPECT_EQ(tela.edtValor->text(), "0,00");
    EXPECT_TRUE(tela.edtMensagem->text().isEmpty());
    if (!::quenbal::test::HaveProgram("zbarimg")) {
        GTEST_SKIP() << "zbarimg not installed: the QR file was not read back by an independent reader";
    }
    const auto read = ::quenbal::test::RunProcess({"zbarimg", "-q", "--raw", qrCode}, {}, 30);
    EXPECT_EQ(Trim(read.out), JsonGetString(&params, "fmp_hash"));
}

TEST_F(Cobranca, AFailedCreationSaysWhyAndKeepsWhatWasTyped) {
    TFrmCobranca& tela = Ana();
    struct Case {
        sandbox::FaultKind kind;
        std::string mensagem;
    };
    const Case cases[] = {
        {sandbox::FaultKind::ServerError, "Erro interno do servidor."},
        {sandbox::FaultKind::Close, "Não foi possível gerar esta cobrança PIX.\r\n\r\nTente novamente..."},
    };
    for (const Case& c : cases) {
        server().clearFaults();
        sandbox::Fault fault;
        fault.pathPrefix = kCriacao;
        fault.method = "POST";
        fault.kind = c.kind;
        server().addFault(fault);
        tela.edtValor->setText("12,50");
        tela.edtMensagem->setText("Pão de queijo");
        tela.rcBtnGerarClick();
        // Without an answer the charge is looked for first (it may exist all the same).
        ASSERT_TRUE(WaitForRoute(kMensagem, TFrmCobranca::kProcuraMs + 30000));
        EXPECT_EQ(Message()->txMessageText->Text().toStdString(), c.mensagem);
        EXPECT_FALSE(Overlay());
        EXPECT_EQ(tela.edtValor->text(), "12,50");
        EXPECT_EQ(tela.edtMensagem->text(), "Pão de queijo");
        Message()->rcMessageButtonClick();
        ASSERT_TRUE(WaitForRoute(kCobranca));
    }
    EXPECT_TRUE(PixProbe::recebidos.empty());
}

TEST_F(Cobranca, PressingTwiceCreatesOneCharge) {
    TFrmCobranca& tela = Ana();
    tela.edtValor->setText("5,00");
    server().clearRequests();
    tela.rcBtnGerarClick();
    tela.rcBtnGerarClick();
    QTest::keyClick(tela.edtMensagem, Qt::Key_Return);
    ASSERT_TRUE(WaitForRoute(kPix, 20000));
    EXPECT_EQ(Requests("POST", kCriacao).size(), 1u);
    EXPECT_EQ(PixProbe::recebidos.size(), 1u);
}

TEST_F(Cobranca, CarlosChoosesCompanyAndAccount) {
    TFrmCobranca& tela = LogIn(kCarlos);
    ASSERT_TRUE(SelectionShows(tela, 3));
    EXPECT_EQ(tela.ModoSelecao(), "LISTANDO_EMPRESAS");
    EXPECT_FALSE(tela.crSelecaoGenericaVoltar->isVisible());  // nothing to go back to yet
    EXPECT_TRUE(Texts(tela)[0].ends_with(" / 41.230.876/0001-01")) << Texts(tela)[0];
    Choose(tela, "Mendes & Filhos");
    ASSERT_TRUE(WaitFor(
        [&] { return tela.ModoSelecao() == "LISTANDO_FINANCEIRO_CONTA" && SelectionShows(tela, 3); }));
    EXPECT_EQ(Texts(tela),
              (std::vector<std::string>{"Banco do Brasil - Ag. 1234 / Conta Bancária",
                                        "Caixa da loja / Conta Caixa", "Conta Quenbal / Conta Quenbal"}));
    Screenshot("selecao_contas_empresa_2");
    Choose(tela, "Banco do Brasil");
    ASSERT_TRUE(WaitFor([&] { return !tela.lySelecaoGenerica->isVisible() && Settled(tela); }));
    EXPECT_EQ(Rows("select fco_idpk, conta_selecionada from financeiro_conta where fco_empresa_idpk = 2"),
              std::vector<std::string>{"202|S"});
    EXPECT_TRUE(tela.txEmpresa->Text().endsWith(" - (Banco do Brasil - Ag. 1234)"));
    EXPECT_EQ(Rows("select use_empresa_idpk from usuario_empresa where padrao = 'S'"),
              std::vector<std::string>{"2"});
}

TEST_F(Cobranca, AnAccountListThePlatformRefusesSaysWhyAndShowsNoCards) {
    TFrmCobranca& tela = LogIn(kCarlos);
    ASSERT_TRUE(SelectionShows(tela, 3));
    sandbox::Fault fault;
    fault.pathPrefix = "/api/v1/FinanceiroConta";
    fault.kind = sandbox::FaultKind::ServerError;
    server().addFault(fault);
    Choose(tela, "Mendes & Filhos");
    ASSERT_TRUE(WaitForRoute(kMensagem, 20000));
    EXPECT_EQ(Message()->txDialogText->Text(), "Erro interno do servidor.\r\n\r\nDeseja tentar novamente?");
    EXPECT_TRUE(Cards(tela).empty());
}

// The keyboard alone chooses in the selection panel: arrows move, Enter confirms.
TEST_F(Cobranca, TheSelectionPanelAnswersTheArrowsAndEnter) {
    TFrmCobranca& tela = LogIn(kCarlos);
    ASSERT_TRUE(SelectionShows(tela, 3));
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    QTest::keyClick(focused, Qt::Key_Down);
    ASSERT_NE(tela.listGenerica()->Selected(), nullptr);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(WaitFor(
        [&] { return tela.ModoSelecao() == "LISTANDO_FINANCEIRO_CONTA" && SelectionShows(tela, 3); }));
    // The first choice has no way back: Esc leaves the account list where it is, Enter chooses.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    RunQueuedSteps();
    EXPECT_TRUE(tela.lySelecaoGenerica->isVisible());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(WaitFor([&] { return !tela.lySelecaoGenerica->isVisible(); }));
}

// Each list opens on the choice in use, highlighted; confirming with nothing highlighted says what to
// do; the user cards read as a person reads them (an e-mail, never the bare key); another company
// starts with every user's charges.
TEST_F(Cobranca, ListsOpenOnTheCurrentChoiceAndConfirmingNothingSaysSo) {
    TFrmCobranca& tela = LogIn(kCarlos);
    ASSERT_TRUE(SelectionShows(tela, 3));
    Choose(tela, "Mendes & Filhos");
    ASSERT_TRUE(WaitFor(
        [&] { return tela.ModoSelecao() == "LISTANDO_FINANCEIRO_CONTA" && SelectionShows(tela, 3); }));
    // No account of this company chosen yet: nothing highlighted, and a confirmation says so.
    EXPECT_EQ(tela.listGenerica()->Selected(), nullptr);
    tela.SelecaoGenericaConfirmar();
    EXPECT_EQ(shell::TToastMessage::Text()->Text(), "Escolha um item da lista antes de confirmar.");
    RunQueuedSteps();
    EXPECT_TRUE(tela.lySelecaoGenerica->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), tela.vsGenerica);
    Choose(tela, "Conta Quenbal");
    ASSERT_TRUE(WaitFor([&] { return Settled(tela); }));

    // Which card each list opens on.
    const auto abreEm = [&](const std::function<void()>& abrir, const char* modo, std::size_t cards,
                            const std::string& destaque) {
        SCOPED_TRACE(modo);
        abrir();
        ASSERT_TRUE(WaitFor([&] { return tela.ModoSelecao() == modo && SelectionShows(tela, cards); }));
        auto* selecionado = qobject_cast<TFrmCardItemDetail*>(tela.listGenerica()->Selected());
        ASSERT_NE(selecionado, nullptr);
        EXPECT_TRUE(selecionado->Selecionado());
        EXPECT_TRUE(selecionado->ItemTx->Text().startsWith(QString::fromStdString(destaque)))
            << selecionado->ItemTx->Text().toStdString();
    };
    abreEm([&] { tela.ListarEmpresa(true); }, "LISTANDO_EMPRESAS", 3, "Mendes & Filhos");
    tela.SelecaoGenericaVoltar();
    abreEm([&] { tela.ListarFinanceiroConta(); }, "LISTANDO_FINANCEIRO_CONTA", 3, "Conta Quenbal");
    tela.SelecaoGenericaVoltar();
    abreEm([&] { tela.ListarUsuarios(); }, "LISTANDO_USUARIOS", 5, "Todos os usuários");
    const std::vector<std::string> textos = Texts(tela);
    EXPECT_EQ(textos[0], "Todos os usuários / ");
    for (std::size_t i = 1; i < textos.size(); ++i) {
        EXPECT_NE(textos[i].find(" / "), std::string::npos) << textos[i];
        EXPECT_NE(textos[i].find('@'), std::string::npos) << textos[i];  // the e-mail
    }
    Choose(tela, "Juliana");
    ASSERT_TRUE(WaitFor([&] { return !tela.lySelecaoGenerica->isVisible(); }));
    ASSERT_EQ(tela.UsuarioFiltro(), "3");
    abreEm([&] { tela.ListarUsuarios(); }, "LISTANDO_USUARIOS", 5, "Juliana");
    tela.SelecaoGenericaVoltar();

    // Another company: its own users, every one of them until one is chosen.
    tela.ListarEmpresa(true);
    ASSERT_TRUE(
        WaitFor([&] { return tela.ModoSelecao() == "LISTANDO_EMPRESAS" && SelectionShows(tela, 3); }));
    Choose(tela, "Mendes Materiais");
    ASSERT_TRUE(WaitFor([&] { return tela.ModoSelecao() == "LISTANDO_FINANCEIRO_CONTA"; }));
    EXPECT_EQ(tela.UsuarioFiltro(), "");
    EXPECT_EQ(tela.lyRecebimentos->txUsuarioSelecionado->Text(), "Todos os usuários");
}

// Reopening a charge from the history switches to the charge tab first: back from the PIX screen
// the operator sees the charge panel, never a stale history, and the history is read again when
// shown again.
TEST_F(Cobranca, AReopenedChargeLeavesTheChargeTabAndTheHistoryIsReadAgain) {
    TFrmCobranca& tela = Ana();
    tela.edtValor->setText("3,21");
    tela.rcBtnGerarClick();
    ASSERT_TRUE(WaitForRoute(kPix, 20000));
    window_->route->Back();
    ASSERT_TRUE(WaitForRoute(kCobranca));
    const auto cartoes = [&] {
        return tela.lyRecebimentos->vsCobranca->Content()->findChildren<TFrmCardItemCobranca*>();
    };
    tela.lyMenRecebimentos->Click();
    ASSERT_TRUE(
        WaitFor([&] { return !cartoes().empty() && !Overlay() && !tela.lyRecebimentos->Carregando(); }));
    TFrmCardItemCobranca* aguardando = nullptr;
    for (auto* card : cartoes()) {
        if (card->crOpenQrCode->isVisibleTo(card)) {
            aguardando = card;
        }
    }
    ASSERT_NE(aguardando, nullptr);
    server().clearRequests();
    aguardando->crOpenQrCode->Click();
    ASSERT_TRUE(WaitForRoute(kPix, 20000));
    EXPECT_EQ(tela.MenuAtivo(), TFrmCobranca::TMenu::cmCobranca);
    window_->route->Back();
    ASSERT_TRUE(WaitForRoute(kCobranca));
    EXPECT_TRUE(tela.lyCobrancas->isVisible());
    EXPECT_FALSE(tela.lyRecebimentos->isVisible());
    server().clearRequests();
    tela.lyMenRecebimentos->Click();
    ASSERT_TRUE(
        WaitFor([&] { return !Requests("GET", kCriacao).empty() && !tela.lyRecebimentos->Carregando(); }));
}

// The session's tokens refused: the next action works after one new login. Its password changed on
// the web: back to the login with the e-mail filled and one message, whatever screen asked.
TEST_F(Cobranca, ARefusedSessionLogsInOnceOrLeadsBackToTheLogin) {
    TFrmCobranca& tela = Ana();
    server().expireTokens();
    server().clearRequests();
    tela.edtValor->setText("4,56");
    tela.rcBtnGerarClick();
    ASSERT_TRUE(WaitForRoute(kPix, 20000));
    EXPECT_EQ(Requests("POST", "/api/v1/Login/Logar").size(), 1u);
    window_->route->Back();
    ASSERT_TRUE(WaitForRoute(kCobranca));

    ASSERT_TRUE(server().setPassword(kAna, "Trocada@1"));
    server().clearRequests();
    tela.edtValor->setText("4,56");
    tela.rcBtnGerarClick();
    ASSERT_TRUE(WaitForRoute(kMensagem, 20000));
    EXPECT_EQ(Message()->txMessageText->Text().toStdString(), msg::kSessaoExpirada);
    Screenshot("sessao_expirada");
    Message()->rcMessageButtonClick();
    ASSERT_TRUE(WaitForRoute(kLogin));
    auto* login = Frame<TFrmLogin>(kLogin);
    ASSERT_NE(login, nullptr);
    EXPECT_EQ(login->edtUsuario->text().toStdString(), kAna);
    EXPECT_TRUE(login->edtSenha->text().isEmpty());
    RunQueuedSteps();
    EXPECT_EQ(Front(), kLogin) << "one message, no loop";
    EXPECT_EQ(Requests("POST", "/api/v1/Login/Logar").size(), 1u);
    EXPECT_TRUE(Requests("POST", kCriacao).empty()) << "a refused token never creates a charge";
}

// At the first login the company list is a choice: Escape and the back key do nothing on it, so
// nobody reaches the charge panel without a company and an account.
TEST_F(Cobranca, TheFirstCompanyListCannotBeLeftWithoutAChoice) {
    TFrmCobranca& tela = LogIn(kCarlos);
    ASSERT_TRUE(SelectionShows(tela, 3));
    for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Back}) {
        PressKey(key);
        RunQueuedSteps();
        EXPECT_TRUE(tela.lySelecaoGenerica->isVisible()) << key;
        EXPECT_EQ(tela.ModoSelecao(), "LISTANDO_EMPRESAS");
        EXPECT_EQ(Front(), kCobranca);
    }
}

// A creation whose answer is lost: the charge the platform registered all the same is looked up
// and cancelled, and pressing again leaves one charge, not two.
TEST_F(Cobranca, ALostCreationAnswerIsLookedUpAndCancelledSoOnlyOneChargeStays) {
    TFrmCobranca& tela = Ana();
    sandbox::Fault lost;
    lost.pathPrefix = kCriacao;
    lost.method = "POST";
    lost.kind = sandbox::FaultKind::Lost;
    server().addFault(lost);
    server().clearRequests();
    tela.edtValor->setText("7,77");
    tela.edtMensagem->setText("Perdida");
    tela.rcBtnGerarClick();
    ASSERT_TRUE(WaitForRoute(kMensagem, TFrmCobranca::kProcuraMs + 30000));
    EXPECT_EQ(Requests("DELETE", "/api/v1/FinanceiroMovimento/Pix/").size(), 1u)
        << Message()->txMessageText->Text().toStdString();
    Message()->rcMessageButtonClick();
    ASSERT_TRUE(WaitForRoute(kCobranca));
    tela.rcBtnGerarClick();
    ASSERT_TRUE(WaitForRoute(kPix, 20000));
    // Two creations reached the platform; the first was cancelled, the second is the one shown.
    EXPECT_EQ(Requests("POST", kCriacao).size(), 2u);
    ASSERT_EQ(PixProbe::recebidos.size(), 1u);
    const auto segunda = server().charge(std::stoll(JsonGetString(&PixProbe::recebidos.back(), "fmp_idpk")));
    ASSERT_TRUE(segunda);
    EXPECT_EQ(JsonGetString(&*segunda, "fmp_status"), "Aguardando");
    const std::string deleted = Requests("DELETE", "/api/v1/FinanceiroMovimento/Pix/").front().path;
    const auto primeira = server().charge(std::stoll(deleted.substr(deleted.rfind('/') + 1)));
    EXPECT_FALSE(primeira) << "the lost creation's charge is gone";
}

// A company with 25 accounts and one with 12 users: the panel lists every one of them, page after
// page, and the keyboard alone goes down to the last card and confirms it.
TEST_F(Cobranca, TheKeyboardReachesAndConfirmsTheLastOfManyAccountsAndUsers) {
    TFrmCobranca& tela = LogIn(kMarcos);
    ASSERT_TRUE(SelectionShows(tela, 2));
    const auto descer = [&](int vezes) {
        for (int i = 0; i < vezes; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        }
    };
    // The last card is the selected one, and in sight in the list.
    const auto ultimoEscolhidoEVisivel = [&] {
        const auto cards = Cards(tela);
        if (cards.empty() || tela.listGenerica()->Selected() != cards.back()) {
            return false;
        }
        const QRect naLista(cards.back()->mapTo(tela.vsGenerica, QPoint(0, 0)), cards.back()->size());
        return tela.vsGenerica->rect().contains(naLista);
    };

    descer(1);  // the first company: the distributor with 25 accounts
    server().clearRequests();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(WaitFor(
        [&] { return tela.ModoSelecao() == "LISTANDO_FINANCEIRO_CONTA" && SelectionShows(tela, 25); }));
    EXPECT_EQ(Requests("GET", "/api/v1/FinanceiroConta/FinanceiroConta").size(), 2u);
    EXPECT_TRUE(Texts(tela).front().ends_with(" / Conta Bancária")) << Texts(tela).front();
    descer(25);
    ASSERT_TRUE(WaitFor(ultimoEscolhidoEVisivel));
    EXPECT_EQ(Texts(tela).back(), "Conta Quenbal / Conta Quenbal");
    Screenshot("selecao_ultima_de_25_contas");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(WaitFor([&] { return !tela.lySelecaoGenerica->isVisible() && Settled(tela); }));
    EXPECT_EQ(Rows("select fco_idpk, conta_selecionada from financeiro_conta where fco_empresa_idpk = 5"),
              std::vector<std::string>{"501|S"});
    EXPECT_TRUE(tela.txEmpresa->Text().endsWith(" - (Conta Quenbal)"))
        << tela.txEmpresa->Text().toStdString();

    // The other company, with its one account taken at once, then its 12 users.
    tela.lyEmpresaAberta->Click();
    ASSERT_TRUE(
        WaitFor([&] { return tela.ModoSelecao() == "LISTANDO_EMPRESAS" && SelectionShows(tela, 2); }));
    descer(2);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(WaitFor([&] { return !tela.lySelecaoGenerica->isVisible() && Settled(tela); }));
    EXPECT_TRUE(tela.txEmpresa->Text().startsWith("Andrade Conveniência"))
        << tela.txEmpresa->Text().toStdString();
    tela.lyMenRecebimentos->Click();
    ASSERT_TRUE(WaitFor([&] { return !Overlay() && !tela.lyRecebimentos->Carregando(); }));
    Screenshot("recebimentos_sem_cobrancas");
    tela.lyRecebimentos->rcUsuarios->Click();
    ASSERT_TRUE(
        WaitFor([&] { return tela.ModoSelecao() == "LISTANDO_USUARIOS" && SelectionShows(tela, 13); }));
    descer(13);
    ASSERT_TRUE(WaitFor(ultimoEscolhidoEVisivel));
    EXPECT_EQ(Texts(tela).back(), "Vitória Nascimento / vitoria@grupoandrade.com.br");
    Screenshot("selecao_ultimo_de_12_usuarios");
    server().clearRequests();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(WaitFor([&] {
        return !tela.lySelecaoGenerica->isVisible() && !tela.lyRecebimentos->Carregando() &&
               Requests("GET", kCriacao).size() == 1;
    }));
    EXPECT_EQ(tela.UsuarioFiltro(), "17");
    EXPECT_EQ(tela.lyRecebimentos->txUsuarioSelecionado->Text(), "Vitória Nascimento");
    EXPECT_NE(Requests("GET", kCriacao)[0].query.find("usuario_idpk=17"), std::string::npos);
}

// One list at a time: asking for the accounts again while they load sends nothing more.
TEST_F(Cobranca, AListAskedForAgainWhileItLoadsIsAskedOnce) {
    TFrmCobranca& tela = LogIn(kMarcos);
    ASSERT_TRUE(SelectionShows(tela, 2));
    Choose(tela, "Andrade Conveniência");
    ASSERT_TRUE(WaitFor([&] { return Settled(tela); }));
    sandbox::Fault lenta;
    lenta.pathPrefix = "/api/v1/Usuario/Usuario";
    lenta.kind = sandbox::FaultKind::Timeout;
    lenta.delayMs = 1000;
    server().addFault(lenta);
    server().clearRequests();
    tela.ListarUsuarios();
    ASSERT_TRUE(tela.ListandoSelecao());
    tela.ListarUsuarios();
    tela.ListarFinanceiroConta();
    EXPECT_EQ(tela.ModoSelecao(), "LISTANDO_USUARIOS");
    ASSERT_TRUE(SelectionShows(tela, 13));
    EXPECT_FALSE(tela.ListandoSelecao());
    EXPECT_EQ(Requests("GET", "/api/v1/Usuario/Usuario").size(), 1u);
    EXPECT_TRUE(Requests("GET", "/api/v1/FinanceiroConta").empty());
}

// After a logout and another user's login, nothing of the previous user's company, account or
// history shows, and the next charge goes to the new user's company.
TEST_F(Cobranca, ANewUserNeverSeesThePreviousUsersCompany) {
    TFrmCobranca& carlos = LogIn(kCarlos);
    ASSERT_TRUE(SelectionShows(carlos, 3));
    Choose(carlos, "Mendes & Filhos");
    ASSERT_TRUE(WaitFor(
        [&] { return carlos.ModoSelecao() == "LISTANDO_FINANCEIRO_CONTA" && SelectionShows(carlos, 3); }));
    Choose(carlos, "Conta Quenbal");
    ASSERT_TRUE(WaitFor([&] { return Settled(carlos); }));
    carlos.Deslogar();
    ASSERT_TRUE(WaitForRoute(kLogin, 20000));
    TFrmLogin* login = Frame<TFrmLogin>(kLogin);
    ASSERT_NE(login, nullptr);
    EXPECT_EQ(login->edtUsuario->text().toStdString(), kCarlos);
    EXPECT_TRUE(login->edtSenha->text().isEmpty());
    EXPECT_EQ(Requests("POST", "/api/v1/Login/Logof").size(), 1u);
    EXPECT_TRUE(Rows("select usu_idpk from usuario").empty());

    TFrmCobranca& ana = Ana();
    EXPECT_TRUE(ana.txEmpresa->Text().startsWith("Padaria e Confeitaria Boa Vista Ltda"))
        << ana.txEmpresa->Text().toStdString();
    ana.edtValor->setText("7,00");
    server().clearRequests();
    ana.rcBtnGerarClick();
    ASSERT_TRUE(WaitForRoute(kPix, 20000));
    const auto posts = Requests("POST", kCriacao);
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_TRUE(posts[0].query.starts_with("empresa_idpk=1&")) << posts[0].query;
}

TEST_F(Cobranca, TheUsersOfCompanyTwo) {
    TFrmCobranca& tela = LogIn(kCarlos);
    ASSERT_TRUE(SelectionShows(tela, 3));
    Choose(tela, "Mendes & Filhos");
    ASSERT_TRUE(WaitFor(
        [&] { return tela.ModoSelecao() == "LISTANDO_FINANCEIRO_CONTA" && SelectionShows(tela, 3); }));
    Choose(tela, "Conta Quenbal");
    ASSERT_TRUE(WaitFor([&] { return Settled(tela); }));
    tela.ListarUsuarios();
    ASSERT_TRUE(
        WaitFor([&] { return tela.ModoSelecao() == "LISTANDO_USUARIOS" && SelectionShows(tela, 5); }));
    EXPECT_TRUE(Texts(tela)[0].starts_with("Todos os usuários"));
    Choose(tela, "Juliana");
    ASSERT_TRUE(WaitFor([&] { return !tela.lySelecaoGenerica->isVisible(); }));
    EXPECT_EQ(tela.UsuarioFiltro(), "3");
}

// The history tab on the charge screen: Carlos's account 203 lists its charges; the user row picks
// a user whose charges alone are asked for; Esc goes back to the charge tab.
TEST_F(Cobranca, TheHistoryTabListsTheAccountsChargesAndFollowsTheChosenUser) {
    TFrmCobranca& tela = LogIn(kCarlos);
    ASSERT_TRUE(SelectionShows(tela, 3));
    Choose(tela, "Mendes & Filhos");
    ASSERT_TRUE(WaitFor(
        [&] { return tela.ModoSelecao() == "LISTANDO_FINANCEIRO_CONTA" && SelectionShows(tela, 3); }));
    Choose(tela, "Caixa da loja");
    ASSERT_TRUE(WaitFor([&] { return Settled(tela); }));
    const auto historico = [&] { return Requests("GET", kCriacao); };
    const auto cartoes = [&] {
        return tela.lyRecebimentos->vsCobranca->Content()->findChildren<TFrmCardItemCobranca*>().size();
    };
    server().clearRequests();
    tela.lyMenRecebimentos->Click();
    ASSERT_TRUE(WaitFor([&] {
        return cartoes() == 16 && !Overlay() && !tela.lyRecebimentos->Carregando() &&
               !::quenbal::test::Animating(tela.liMenuEfeito);
    }));
    ASSERT_EQ(historico().size(), 1u);
    EXPECT_NE(historico()[0].query.find("registro_inicial=0"), std::string::npos);
    EXPECT_NE(historico()[0].query.find("financeiro_conta_idpk=203"), std::string::npos);
    EXPECT_EQ(historico()[0].query.find("usuario_idpk"), std::string::npos);
    EXPECT_EQ(tela.lyRecebimentos->txFinanceiroConta->Text(), "Caixa da loja");
    Screenshot("recebimentos");

    tela.lyRecebimentos->rcUsuarios->Click();
    ASSERT_TRUE(
        WaitFor([&] { return tela.ModoSelecao() == "LISTANDO_USUARIOS" && SelectionShows(tela, 5); }));
    server().clearRequests();
    Choose(tela, "Juliana");
    ASSERT_TRUE(WaitFor([&] {
        return !tela.lySelecaoGenerica->isVisible() && !tela.lyRecebimentos->Carregando() &&
               historico().size() == 1;
    }));
    EXPECT_NE(historico()[0].query.find("usuario_idpk=3"), std::string::npos) << historico()[0].query;
    EXPECT_NE(historico()[0].query.find("registro_inicial=0"), std::string::npos);
    EXPECT_TRUE(tela.lyRecebimentos->txUsuarioSelecionado->Text().startsWith("Juliana"));
    EXPECT_EQ(tela.MenuAtivo(), TFrmCobranca::TMenu::cmRecebimento);

    PressKey(Qt::Key_Escape);
    EXPECT_TRUE(WaitFor([&] { return Settled(tela); }));
}

TEST_F(Cobranca, TheProfileShowsTheAdministrativeButtonsOnlyWithThePermission) {
    const std::pair<const char*, bool> cases[] = {{"beatriz@mercadomendes.com.br", true},
                                                  {"juliana@mercadomendes.com.br", false}};
    for (const auto& [email, administrador] : cases) {
        SCOPED_TRACE(email);
        TFrmCobranca& tela = LogIn(email);
        ASSERT_TRUE(WaitFor([&] { return tela.lySelecaoGenerica->isVisible() || Settled(tela); }));
        if (tela.lySelecaoGenerica->isVisible()) {
            ASSERT_TRUE(SelectionShows(tela, 3));
            Choose(tela, "Conta Quenbal");
            ASSERT_TRUE(WaitFor([&] { return Settled(tela); }));
        }
        tela.Perfil(true);
        ASSERT_TRUE(
            WaitFor([&] { return tela.lyPerfil->y() == 0 && !::quenbal::test::Animating(tela.lyPerfil); }));
        EXPECT_EQ(tela.rcEditarPainelAdm->isVisible(), administrador);
        EXPECT_EQ(tela.rcVerExtrato->isVisible(), administrador);
        if (administrador) {
            Screenshot("perfil");
        }
        tela.Deslogar();
        ASSERT_TRUE(WaitForRoute(kLogin, 20000));
    }
}

// The profile lists the system's printers and "Salvar em PDF" with the active one marked, readable in
// the design gold and in a navy brand and in the three families a desktop may use; the keyboard
// reaches every row; a choice holds from the next print on, is written into Configuration.json
// (the rest of the file kept) and is the active one again after a restart.
TEST_F(Cobranca, TheProfileChoosesThePrinterForThisAndTheNextRuns) {
    const auto configurada = [this] {
        const auto config = json::Parse(ReadTextFile(programDir() / "Configuration.json"));
        return config ? JsonGetString(&*config, "impressora") : std::string("(not JSON)");
    };
    const auto abrirPerfil = [this](TFrmCobranca& tela) -> TPainelImpressora& {
        tela.Perfil(true);
        EXPECT_TRUE(
            WaitFor([&] { return tela.lyPerfil->y() == 0 && !::quenbal::test::Animating(tela.lyPerfil); }));
        return *tela.lyImpressora;
    };
    for (const char* marca : {"#FED700", "#1A2B3C"}) {
        SCOPED_TRACE(marca);
        StopProgram();
        WriteLayout(marca);
        ::quenbal::test::WriteSandboxConfiguration(programDir(), server().baseUrl(), "Térmica");
        StartDataModule();
        TFrmCobranca& tela = Ana();
        TPainelImpressora& painel = abrirPerfil(tela);
        ASSERT_EQ(painel.Titulos(), QStringList({"Térmica", "Laser", "Salvar em PDF"}));
        EXPECT_EQ(painel.Marcada(), 0);
        ASSERT_TRUE(painel.isVisible());
        EXPECT_TRUE(tela.lyPerfil->rect().contains(painel.geometry()));
        EXPECT_LT(painel.geometry().bottom(), tela.rcDeslogar->geometry().top());
        for (int i = 0; i < painel.Linhas().size(); ++i) {
            shell::TRectangle* linha = painel.Linhas()[i];
            auto* nome = linha->findChild<TFitText*>(QStringLiteral("txImpressoraNome"));
            auto* sinal = linha->findChild<shell::TText*>(QStringLiteral("txImpressoraMarca"));
            ASSERT_NE(nome, nullptr);
            ASSERT_NE(sinal, nullptr);
            EXPECT_EQ(sinal->isVisible(), i == 0);
            EXPECT_TRUE(painel.rect().contains(linha->mapTo(&painel, QPoint(0, 0))));
            // Whole in every family, not cut short.
            for (const char* familia : {"Roboto", "DejaVu Sans", "Nimbus Sans"}) {
                QFont fonte = nome->TextFont();
                fonte.setFamily(QString::fromUtf8(familia));
                fonte.setBold(true);  // the active row's, the wider
                EXPECT_LE(QFontMetrics(fonte).horizontalAdvance(nome->Text()), nome->width()) << familia;
            }
            EXPECT_EQ(nome->VisibleText(), nome->Text());
            // The mark reads on the row in any brand colour.
            EXPECT_GE(shell::ContrastRatio(sinal->FontColor(), linha->Fill()), shell::kContrastMark);
        }
        auto* titulo = painel.findChild<shell::TText*>(QStringLiteral("txImpressoraTitulo"));
        ASSERT_NE(titulo, nullptr);
        for (const char* familia : {"Roboto", "DejaVu Sans", "Nimbus Sans"}) {
            QFont fonte = titulo->TextFont();
            fonte.setFamily(QString::fromUtf8(familia));
            EXPECT_LE(QFontMetrics(fonte).height(), titulo->height()) << familia;
        }
        Screenshot(std::string("perfil_impressora_") + (marca + 1));

        // The keyboard: Tab from the last link reaches the rows in order, Enter chooses.
        tela.rcEditarPerfil->setFocus(Qt::TabFocusReason);
        for (int i = 0; i < 8 && !painel.Linhas()[1]->hasFocus(); ++i) {
            PressKey(Qt::Key_Tab);
        }
        ASSERT_TRUE(painel.Linhas()[1]->hasFocus());
        PressKey(Qt::Key_Return);
        EXPECT_EQ(painel.Marcada(), 1);
        EXPECT_EQ(Dm->printer->activePrinter().title, "Laser");
        EXPECT_TRUE(WaitFor([&] { return configurada() == "Laser"; }));
        PressKey(Qt::Key_Tab);
        PressKey(Qt::Key_Space);
        EXPECT_EQ(painel.Marcada(), 2);
        EXPECT_TRUE(Dm->printer->savesPdf());
        EXPECT_TRUE(WaitFor([&] { return configurada() == "Salvar em PDF"; }));
        PressKey(Qt::Key_Tab);
        EXPECT_TRUE(tela.rcDeslogar->hasFocus());
        Screenshot(std::string("perfil_impressora_pdf_") + (marca + 1));
        // The rest of the file stays as it was.
        const auto config = json::Parse(ReadTextFile(programDir() / "Configuration.json"));
        ASSERT_TRUE(config);
        EXPECT_EQ(JsonGetString(&*config, "ambiente"), "S");
        EXPECT_FALSE(JsonGetString(&*config, "endpoints.api_sandbox").empty());
    }

    // A restart: the PDF is still the choice, then Laser, marked in the profile.
    for (int escolha : {2, 1}) {
        StopProgram();
        StartDataModule();
        EXPECT_EQ(Dm->printer->savesPdf(), escolha == 2);
        TFrmCobranca& tela = Ana();
        TPainelImpressora& painel = abrirPerfil(tela);
        EXPECT_EQ(painel.Marcada(), escolha);
        painel.Escolher(1);
        EXPECT_TRUE(WaitFor([&] { return configurada() == "Laser"; }));
    }
    EXPECT_EQ(Dm->printer->activePrinter().title, "Laser");
}

// A tab switch while the profile is up puts the profile away at once, with no slide.
TEST_F(Cobranca, SwitchingTabsHidesTheProfileWithoutAnimation) {
    TFrmCobranca& tela = Ana();
    tela.Perfil(true);
    ASSERT_TRUE(
        WaitFor([&] { return tela.lyPerfil->y() == 0 && !::quenbal::test::Animating(tela.lyPerfil); }));
    for (const auto tab : {TFrmCobranca::TMenu::cmRecebimento, TFrmCobranca::TMenu::cmCobranca}) {
        tela.Perfil(true);
        ASSERT_TRUE(tela.lyPerfil->isVisible());
        tela.AtivarMenu(tab);
        EXPECT_FALSE(tela.lyPerfil->isVisible());
        EXPECT_FALSE(::quenbal::test::Animating(tela.lyPerfil)) << "the profile slides away";
        EXPECT_GT(tela.lyPerfil->y(), tela.height());
        EXPECT_TRUE(tela.lyCobrancas->isEnabled());
        ASSERT_TRUE(WaitFor([&] { return !Overlay() && !tela.lyRecebimentos->Carregando(); }));
    }
    // Its own close button still slides it away.
    tela.Perfil(true);
    tela.Perfil(false);
    EXPECT_TRUE(::quenbal::test::Animating(tela.lyPerfil));
    EXPECT_TRUE(WaitFor([&] { return !tela.lyPerfil->isVisible(); }));
}

// The profile's three links open the front end logged in, each decoding to exactly its members.
TEST_F(Cobranca, TheProfileLinksCarryExactlyTheirMembers) {
    TFrmCobranca& tela = LogIn("beatriz@mercadomendes.com.br");
    ASSERT_TRUE(SelectionShows(tela, 3));
    Choose(tela, "Conta Quenbal");
    ASSERT_TRUE(WaitFor([&] { return Settled(tela); }));
    Clock::setInstance(std::make_shared<FixedClock>(DateTime{2024, 3, 5, 10, 30, 0}));
    tela.Perfil(true);
    ASSERT_TRUE(
        WaitFor([&] { return tela.lyPerfil->y() == 0 && !::quenbal::test::Animating(tela.lyPerfil); }));
    const std::string login = R"({"email":"beatriz@mercadomendes.com.br","senha":"Quenbal@123",)";
    const std::string perfil = login + R"("redirect":"/setting/profile"})";
    const std::pair<shell::TRectangle*, std::string> casos[] = {
        {tela.rcEditarPerfil, perfil},
        {tela.rcEditarPainelAdm, perfil},
        {tela.rcVerExtrato, login + R"("redirect":"extrato-pix","redirect_options":)"
                                    R"({"data_inicio":"04/03/2024","data_fim":"05/03/2024"}})"},
    };
    for (const auto& [botao, json] : casos) {
        SCOPED_TRACE(botao->objectName().toStdString());
        const std::size_t antes = opened_.size();
        botao->Click();
        ASSERT_TRUE(WaitFor([&] { return opened_.size() == antes + 1; }, 20000));
        // The browser gets the link percent-encoded (its quotes and line breaks): decoded, it is the
        // link the screen built.
        EXPECT_EQ(LinkJson(QUrl::fromPercentEncoding(opened_.back().toEncoded()).toStdString()), json);
        ASSERT_TRUE(WaitForRoute(kCobranca, 20000));
    }
    Clock::setInstance(nullptr);
}

// An operator creates a charge with the keyboard alone, from the login screen on.
TEST_F(Cobranca, TheKeyboardAloneLogsInAndCharges) {
    LoginPanel();
    QTest::keyClicks(QApplication::focusWidget(), kAna);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClicks(QApplication::focusWidget(), kSenha);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(WaitForRoute(kCobranca, 20000));
    auto* tela = Frame<TFrmCobranca>(kCobranca);
    ASSERT_NE(tela, nullptr);
    ASSERT_TRUE(WaitFor([&] { return Settled(*tela); }));
    Screenshot("cobranca_vazia");
    server().clearRequests();
    QTest::keyClicks(QApplication::focusWidget(), "1250");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), tela->edtMensagem);
    TypeText(QApplication::focusWidget(), QStringLiteral("Pão de queijo"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(WaitForRoute(kPix, 20000));
    const auto posts = Requests("POST", kCriacao);
    ASSERT_EQ(posts.size(), 1u);
    const json::Value body = json::Parse(posts[0].body).value_or(json::Value());
    EXPECT_EQ(body.at("registros[0].fmp_valor")->text(), "12.5");
    EXPECT_EQ(JsonGetString(&body, "registros[0].fmp_descricao"), "Pão de queijo");
    ASSERT_EQ(PixProbe::recebidos.size(), 1u);
    EXPECT_EQ(PixProbe::recebidos.front().find("fmp_valor")->text(), "12.5");
}

// While the platform takes 3 s to create the charge and 3 s more to hand the QR image (which the
// PIX screen no longer waits for: the file follows in the background), the interface keeps its
// pace: a 20 ms heartbeat never sees a gap over 100 ms.
TEST_F(Cobranca, TheInterfaceNeverStallsWhileTheChargeIsMade) {
    TFrmCobranca& tela = Ana();
    const std::filesystem::path arquivo = std::filesystem::path(DocumentsFolder()) / "QRCode.png";
    std::error_code ec;
    std::filesystem::remove(arquivo, ec);
    for (const char* prefix : {kCriacao, "/qrcode/"}) {
        sandbox::Fault slow;
        slow.pathPrefix = prefix;
        slow.kind = sandbox::FaultKind::Timeout;
        slow.delayMs = 3000;
        server().addFault(slow);
    }
    tela.edtValor->setText("12,50");
    ::quenbal::test::Heartbeat heartbeat;
    tela.rcBtnGerarClick();
    const bool opened = WaitForRoute(kPix, 30000);
    const bool written = opened && QTest::qWaitFor([&] { return std::filesystem::exists(arquivo); }, 30000);
    heartbeat.Stop();
    ASSERT_TRUE(opened);
    ASSERT_TRUE(written);
    EXPECT_GE(heartbeat.Elapsed(), 6000);
    EXPECT_LE(heartbeat.Longest(), 100)
        << "the interface thread stalled for " << heartbeat.Longest() << " ms";
}

}  // namespace
}  // namespace quenbal::screens::test
