// From one sale to the next on the real charge and PIX screens, in-process against the sandbox
// platform: the amount box has the keyboard whenever the charge screen comes back, no charge leaves
// without an account the operator chose, and the window never quits on a charge still waiting
// without asking.
#include <QApplication>
#include <QTest>

#include "common/json_helpers.h"
#include "screens/card_list.h"
#include "screens/frm_cobranca.h"
#include "screens/frm_pix.h"
#include "shell/message_dialog.h"
#include "shell/route_controller.h"
#include "store/query.h"
#include "tests/screens/screens_fixture.h"

namespace quenbal::screens::test {
namespace {

constexpr const char* kCobranca = "FINANCEIRO/COBRANCA";
constexpr const char* kPix = "FINANCEIRO/PIX";
constexpr const char* kMensagem = "APPLICATION/MESSAGE";
constexpr const char* kCriacao = "/api/v1/FinanceiroMovimento/PixInstantaneo";
constexpr const char* kExclusao = "/api/v1/FinanceiroMovimento/Pix/";

class Venda : public ScreensTest {
  protected:
    // A charge of `valor` typed and sent with Enter; the PIX screen in fron
    TFrmPix* Cobrar(TFrmCobranca& tela, const char* valor = "1250") {
        QTest::keyClicks(tela.edtValor, valor);
        QTest::keyClick(tela.edtValor, Qt::Key_Return);
        EXPECT_TRUE(WaitForRoute(kPix, 20000));
        return Frame<TFrmPix>(kPix);
    }
    bool Pagar(TFrmPix& pix) {
        json::Value payer = json::Value::Object();
        payer.add("fmp_pagador_nome", "Maria Souza");
        return server().pay(std::stoi(pix.PixIdpk()), &payer) &&
               WaitFor([&] { return pix.lyPgtoAprovado->isVisible() && Front() == kPix; }, 20000);
    }
    // The question over the PIX screen, its buttons' actions handed over.
    shell::TFrmMessage* Pergunta() {
        shell::TFrmMessage* question = WaitForRoute(kMensagem, 20000) ? Question() : nullptr;
        EXPECT_NE(question, nullptr);
        return question;
    }
    bool ListShows(TFrmCobranca& tela, const char* modo, std::size_t cards) {
        return WaitFor([&] {
            return tela.lySelecaoGenerica->isVisible() && tela.ModoSelecao() == modo &&
                   Cards(tela).size() == cards && !Overlay();
        });
    }
    // Carlos on the charge screen with Mendes & Filhos and its Banco do Brasil accoun
    TFrmCobranca& CarlosNoBancoDoBrasil() {
        TFrmCobranca& tela = LogIn(kCarlos);
        EXPECT_TRUE(ListShows(tela, "LISTANDO_EMPRESAS", 3));
        Choose(tela, "Mendes & Filhos");
        EXPECT_TRUE(ListShows(tela, "LISTANDO_FINANCEIRO_CONTA", 3));
        Choose(tela, "Banco do Brasil");
        EXPECT_TRUE(WaitFor([&] { return Settled(tela); }));
        return tela;
    }
    // The company change to Mendes Materiais, up to its account lis
    void TrocarParaMendesMateriais(TFrmCobranca& tela) {
        tela.lyEmpresaAberta->Click();
        ASSERT_TRUE(ListShows(tela, "LISTANDO_EMPRESAS", 3));
        Choose(tela, "Mendes Materiais");
    }
    // The account the last creation request named ("" when it named none).
    std::string ContaDaUltimaCriacao() {
        const auto posts = Requests("POST", kCriacao);
        if (posts.empty()) {
            return "<no creation>";
        }
        const json::Value body = json::Parse(posts.back().body).value_or(json::Value());
        return JsonGetString(&body, "registros[0].fmp_financeiro_conta_idpk2");
    }
};

// Every way back to the charge screen leaves the keyboard in the amount box, so the next sale
// starts by typing.
TEST_F(Venda, TheAmountHasTheKeyboardWheneverTheChargeScreenComesBack) {
    struct Caminho {
        const char* nome;
        std::function<void(TFrmCobranca&)> percorrer;
    };
    const Caminho caminhos[] = {
        {"paid, Enter on Continuar",
         [this](TFrmCobranca& tela) {
             TFrmPix* pix = Cobrar(tela);
             ASSERT_NE(pix, nullptr);
             ASSERT_TRUE(Pagar(*pix));
             ASSERT_TRUE(WaitFor([&] { return pix->rcBtnAvancar->hasFocus(); }));
             PressKey(Qt::Key_Return);
         }},
        {"paid, receipt panel, Continuar",
         [this](TFrmCobranca& tela) {
             TFrmPix* pix = Cobrar(tela);
             ASSERT_NE(pix, nullptr);
             ASSERT_TRUE(Pagar(*pix));
             pix->rcComprovanteClick();
             pix->rcImpressaoContinuar->Click();
         }},
        {"waiting charge kept",
         [this](TFrmCobranca& tela) {
             ASSERT_NE(Cobrar(tela), nullptr);
             PressKey(Qt::Key_Escape);
             shell::TFrmMessage* pergunta = Pergunta();
             ASSERT_NE(pergunta, nullptr);
             pergunta->Rectangle3Click();  // Manter
         }},
        {"waiting charge deleted",
         [this](TFrmCobranca& tela) {
             ASSERT_NE(Cobrar(tela), nullptr);
             PressKey(Qt::Key_Escape);
             shell::TFrmMessage* pergunta = Pergunta();
             ASSERT_NE(pergunta, nullptr);
             pergunta->Rectangle6Click();  // Excluir
         }},
        {"profile closed with Escape",
         [this](TFrmCobranca& tela) {
             tela.Perfil(true);
             ASSERT_TRUE(WaitFor([&] { return tela.rcEditarPerfil->hasFocus(); }));
             PressKey(Qt::Key_Escape);
         }},
        {"history tab left with Escape",
         [this](TFrmCobranca& tela) {
             tela.AtivarMenu(TFrmCobranca::TMenu::cmRecebimento);
             ASSERT_TRUE(WaitFor([] { return !Overlay(); }));
             PressKey(Qt::Key_Escape);
         }},
    };
    TFrmCobranca& tela = Ana();
    for (const Caminho& caminho : caminhos) {
        SCOPED_TRACE(caminho.nome);
        caminho.percorrer(tela);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(WaitForRoute(kCobranca, 20000));
        EXPECT_TRUE(WaitFor([&] { return Settled(tela); }))
            << "focus: "
            << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString()
                                            : std::string("none"));
    }
}

// A creation that got no answer says so; Enter closes the message and Enter again tries once more.
TEST_F(Venda, AfterAFailedCreationEnterClosesTheMessageAndEnterAgainRetries) {
    TFrmCobranca& tela = Ana();
    sandbox::Fault fault;
    fault.pathPrefix = kCriacao;
    fault.method = "POST";
    fault.kind = sandbox::FaultKind::Close;
    fault.count = 1;
    server().addFault(fault);
    server().clearRequests();
    QTest::keyClicks(tela.edtValor, "700");
    QTest::keyClick(tela.edtValor, Qt::Key_Return);
    ASSERT_TRUE(WaitForRoute(kMensagem, TFrmCobranca::kProcuraMs + 30000));
    EXPECT_EQ(Message()->txMessageText->Text(),
              "Não foi possível gerar esta cobrança PIX.\r\n\r\nTente novamente...");
    PressKey(Qt::Key_Return);
    ASSERT_TRUE(WaitForRoute(kCobranca));
    ASSERT_TRUE(WaitFor([&] { return Settled(tela); }));
    EXPECT_EQ(tela.edtValor->text(), "7,00");
    PressKey(Qt::Key_Return);
    ASSERT_TRUE(WaitForRoute(kPix, 20000));
    EXPECT_EQ(Requests("POST", kCriacao).size(), 2u);
}

// Leaving the account list of a new company without a choice brings the previous company and
// account back: the next charge carries that account, never none.
TEST_F(Venda, LeavingTheAccountListOfANewCompanyKeepsThePreviousAccount) {
    TFrmCobranca& tela = CarlosNoBancoDoBrasil();
    const QString antes = tela.txEmpresa->Text();
    const std::function<void(TFrmCobranca&)> saidas[] = {
        [this](TFrmCobranca&) { PressKey(Qt::Key_Escape); },
        [](TFrmCobranca& tela) { tela.crSelecaoGenericaVoltar->Click(); },
    };
    for (const auto& sair : saidas) {
        TrocarParaMendesMateriais(tela);
        ASSERT_TRUE(ListShows(tela, "LISTANDO_FINANCEIRO_CONTA", 2));
        sair(tela);
        ASSERT_TRUE(WaitFor([&] { return !tela.lySelecaoGenerica->isVisible() && Settled(tela); }));
        EXPECT_EQ(tela.txEmpresa->Text(), antes);
        server().clearRequests();
        TFrmPix* pix = Cobrar(tela, "500");
        ASSERT_NE(pix, nullptr);
        EXPECT_EQ(ContaDaUltimaCriacao(), "202");
        pix->btnFecharClick();
        shell::TFrmMessage* pergunta = Pergunta();
        ASSERT_NE(pergunta, nullptr);
        pergunta->Rectangle6Click();
        ASSERT_TRUE(WaitForRoute(kCobranca, 20000));
        ASSERT_TRUE(WaitFor([&] { return Settled(tela); }));
    }
}

// An account list that fails says so and offers to ask again; "Voltar" brings the previous company
// and account back.
TEST_F(Venda, AFailedAccountListOffersToTryAgainOrGoBack) {
    TFrmCobranca& tela = CarlosNoBancoDoBrasil();
    const QString antes = tela.txEmpresa->Text();
    sandbox::Fault fault;
    fault.pathPrefix = "/api/v1/FinanceiroConta";
    fault.kind = sandbox::FaultKind::ServerError;
    fault.count = 1;
    server().addFault(fault);
    TrocarParaMendesMateriais(tela);
    shell::TFrmMessage* pergunta = Pergunta();
    ASSERT_NE(pergunta, nullptr);
    EXPECT_EQ(pergunta->txDialogText->Text(), "Erro interno do servidor.\r\n\r\nDeseja tentar novamente?");
    EXPECT_EQ(pergunta->txDialogConfirm->Text(), "Tentar novamente");
    EXPECT_EQ(pergunta->txDialogNegation->Text(), "Voltar");
    Screenshot("contas_falha_tentar_novamente");
    pergunta->Rectangle3Click();  // asked again: the platform answers now
    ASSERT_TRUE(ListShows(tela, "LISTANDO_FINANCEIRO_CONTA", 2));

    tela.crSelecaoGenericaVoltar->Click();
    ASSERT_TRUE(WaitFor([&] { return Settled(tela); }));
    server().addFault(fault);
    TrocarParaMendesMateriais(tela);
    pergunta = Pergunta();
    ASSERT_NE(pergunta, nullptr);
    pergunta->Rectangle6Click();  // Voltar
    ASSERT_TRUE(WaitFor([&] { return !tela.lySelecaoGenerica->isVisible() && Settled(tela); }));
    EXPECT_EQ(tela.txEmpresa->Text(), antes);
    server().clearRequests();
    ASSERT_NE(Cobrar(tela, "300"), nullptr);
    EXPECT_EQ(ContaDaUltimaCriacao(), "202");
}

// A session that holds no account refuses the charge here, with a message, and sends nothing.
TEST_F(Venda, WithoutAnAccountTheChargeIsRefusedWithoutARequest) {
    TFrmCobranca& tela = Ana();
    const auto apagar = Dm->AbrirQuery(nullptr, "");
    apagar->setSql("delete from financeiro_conta");
    apagar->execute();
    Dm->qrFinanceiroConta().open();
    server().clearRequests();
    QTest::keyClicks(tela.edtValor, "1000");
    QTest::keyClick(tela.edtValor, Qt::Key_Return);
    ASSERT_TRUE(WaitForRoute(kMensagem));
    EXPECT_EQ(Message()->txMessageText->Text(),
              "Atenção, selecione a conta financeira que vai receber esta cobrança PIX antes de gerá-la.");
    EXPECT_TRUE(Requests("POST", kCriacao).empty());
}

// The window closed with a charge waiting asks first: Escape stays, "Manter" quits with the charge
// still waiting (and says so on standard error), "Excluir" quits once the platform confirmed.
TEST_F(Venda, ClosingTheWindowWithAChargeWaitingAsksFirst) {
    CapturedLog log;
    TFrmCobranca& tela = Ana();
    TFrmPix* pix = Cobrar(tela);
    ASSERT_NE(pix, nullptr);
    const int id = std::stoi(pix->PixIdpk());

    EXPECT_FALSE(window_->close());
    shell::TFrmMessage* pergunta = Pergunta();
    ASSERT_NE(pergunta, nullptr);
    PressKey(Qt::Key_Escape);  // stays
    ASSERT_TRUE(WaitForRoute(kPix));
    EXPECT_TRUE(window_->isVisible());
    EXPECT_TRUE(pix->lyPix->isVisible());

    server().clearRequests();
    EXPECT_FALSE(window_->close());
    pergunta = Pergunta();
    ASSERT_NE(pergunta, nullptr);
    pergunta->Rectangle6Click();  // Excluir
    ASSERT_TRUE(WaitFor([&] { return !window_->isVisible(); }, 20000));
    EXPECT_EQ(Requests("DELETE", kExclusao + std::to_string(id)).size(), 1u);
    EXPECT_FALSE(server().charge(id));
}

TEST_F(Venda, KeepingTheChargeAtTheWindowsCloseNamesItOnStandardError) {
    CapturedLog log;
    TFrmCobranca& tela = Ana();
    TFrmPix* pix = Cobrar(tela);
    ASSERT_NE(pix, nullptr);
    const std::string id = pix->PixIdpk();
    EXPECT_FALSE(window_->close());
    shell::TFrmMessage* pergunta = Pergunta();
    ASSERT_NE(pergunta, nullptr);
    pergunta->Rectangle3Click();  // Manter
    ASSERT_TRUE(WaitFor([&] { return !window_->isVisible(); }));
    const auto charge = server().charge(std::stoi(id));
    ASSERT_TRUE(charge);
    EXPECT_EQ(JsonGetString(&*charge, "fmp_status"), "Aguardando");
    EXPECT_TRUE(log.Contains("charge " + id + " is kept waiting for payment"));
}

// The desktop session ends with a charge waiting: its cancellation goes out at once, and standard
// error names the charge.
TEST_F(Venda, TheEndOfTheDesktopSessionCancelsTheWaitingCharge) {
    CapturedLog log;
    TFrmCobranca& tela = Ana();
    TFrmPix* pix = Cobrar(tela);
    ASSERT_NE(pix, nullptr);
    const std::string id = pix->PixIdpk();
    server().clearRequests();
    window_->SessionEnding();
    EXPECT_TRUE(log.Contains("charge " + id + " waiting for payment"));
    ASSERT_TRUE(WaitFor([&] { return !server().charge(std::stoi(id)); }, 20000));
    EXPECT_EQ(Requests("DELETE", kExclusao + id).size(), 1u);
    EXPECT_TRUE(WaitFor([&] { return log.Contains("charge " + id + " cancelled"); }));
}

}  // namespace
}  // namespace quenbal::screens::test
