// A charge's life against the sandbox platform in-process: what it reports, and what it leaves on
// the platform, when the platform answers, refuses, forgets the token or cannot be reached.
#include "app/cobranca_pix.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTest>
#include <filesystem>
#include <thread>

#include "app/mensagens.h"
#include "common/endpoints.h"
#include "common/json_helpers.h"
#include "sandbox/sandbox_server.h"
#include "tests/support/qt_app.h"
#include "tests/support/temp_dir.h"

namespace quenbal {
namespace {

namespace fs = std::filesystem;

// How a charge of a table case ended: paid, or the message it ended with.
struct Desfecho {
    std::optional<TCobrancaPix::TRegistroPago> paga;
    std::optional<std::string> mensagem;

    void Ouvir(TCobrancaPix& cobranca) {
        cobranca.OnPaga = [this](const TCobrancaPix::TRegistroPago& r) { paga = r; };
        cobranca.OnSemPagamento = [this](const std::string& m) { mensagem = m; };
    }
};

constexpr const char* kAna = "ana@padariaboavista.com.br";
constexpr const char* kSenha = "Quenbal@123";

class CobrancaPix : public ::testing::Test {
  protected:
    void SetUp() override {
        test::EnsureApplication();
        server_.start();
        Endpoints endpoints = DefaultEndpoints();
        endpoints.apiSandbox = server_.baseUrl();
        SetCurrentEndpoints(endpoints);
        ASSERT_EQ(ClassificarLogin(api_.Login().Logar(
                      talvenor::api::TLogarParams::New()->setEmail(kAna)->setSenha(kSenha))),
                  TLoginResultado::Aceito);
        cobranca_.setCredenciais(kAna, kSenha);
        cobranca_.OnCriada = [this] { ++criadas_; };
        cobranca_.OnPaga = [this](const TCobrancaPix::TRegistroPago& r) { paga_ = r; };
        cobranca_.OnSemPagamento = [this](const std::string& mensagem) { mensagem_ = mensagem; };
        cobranca_.OnAviso = [this](const QString& texto) { avisos_.push_back(texto.toStdString()); };
    }
    void TearDown() override {
        // Nothing may hand back to a test that is gone.
        EXPECT_TRUE(QTest::qWaitFor([this] { return cobranca_.TarefasEmAndamento() == 0; }, 60000));
        SetCurrentEndpoints(DefaultEndpoints());
    }

    TCobrancaPix::Pedido Pedido(Centavos valor = 1250, const std::string& descricao = "Café") const {
        TCobrancaPix::Pedido pedido;
        pedido.empresaIdpk = "1";
        pedido.contaIdpk = "101";
        pedido.descricao = descricao;
        pedido.valor = valor;
        pedido.qrImagem = dir_ / "pix.png";
        return pedido;
    }
    bool Ended(int timeoutMs = 20000) {
        return QTest::qWaitFor([this] { return cobranca_.estado() == TCobrancaPix::Estado::Encerrada; },
                               timeoutMs);
    }
    int Id() const { return JsonGetInteger(&*cobranca_.Registro(), "fmp_idpk"); }
    std::size_t Count(const std::string& method, const std::string& prefix) const {
        std::size_t n = 0;
        for (const auto& r : server_.requests()) {
            n += r.method == method && r.path.starts_with(prefix) ? 1 : 0;
        }
        return n;
    }
    void Unreachable() {
        sandbox::Fault drop;
        drop.pathPrefix = "/api/v1/FinanceiroMovimento";
        drop.kind = sandbox::FaultKind::Close;
        drop.count = -1;
        server_.addFault(drop);
    }

    test::TempDir dir_;
    test::ScopedEnv data_{"XDG_DATA_HOME", (dir_ / "data").string()};
    sandbox::SandboxServer server_;
    talvenor::api::TTalvenorApi api_{talvenor::api::TTalvenorAmbiente::amSandbox};
    TCobrancaPix cobranca_{&api_};
    int criadas_ = 0;
    std::optional<TCobrancaPix::TRegistroPago> paga_;
    std::optional<std::string> mensagem_;
    std::vector<std::string> avisos_;
};

TEST_F(CobrancaPix, CreatedWaitsAndReportsThePayment) {
    cobranca_.Criar(Pedido());
    ASSERT_TRUE(QTest::qWaitFor([this] { return criadas_ == 1; }, 20000));
    EXPECT_EQ(cobranca_.estado(), TCobrancaPix::Estado::Aguardando);
    EXPECT_FALSE(cobranca_.QrCode().isNull());
    EXPECT_EQ(JsonGetString(&*cobranca_.Registro(), "fmp_empresa_idpk"), "1");
    const int id = Id();
    ASSERT_TRUE(server_.pay(id));
    ASSERT_TRUE(Ended());
    ASSERT_TRUE(paga_);
    EXPECT_EQ(paga_->Fmp_idpk, id);
    EXPECT_EQ(paga_->Fmp_status, "Liquidado");
    EXPECT_FALSE(mensagem_);
    EXPECT_FALSE(cobranca_.Registro());
}

// The QR is drawn here from the checked copy-and-paste text as soon as the creation answers; the
// picture file follows, the platform's own picture or, when it cannot be had, this drawing.
TEST_F(CobrancaPix, TheQrIsDrawnAtOnceAndItsFileIsWrittenWhateverTheDownloadDoes) {
    for (const bool baixa : {true, false}) {
        SCOPED_TRACE(baixa ? "picture downloaded" : "picture download fails");
        server_.clearFaults();
        if (!baixa) {
            sandbox::Fault falha;
            falha.pathPrefix = "/qrcode/";
            falha.kind = sandbox::FaultKind::ServerError;
            falha.count = -1;
            server_.addFault(falha);
        }
        TCobrancaPix cobranca(&api_);
        int criadas = 0;
        std::optional<TCobrancaPix::TRegistroPago> paga;
        cobranca.OnCriada = [&] { ++criadas; };
        cobranca.OnPaga = [&](const TCobrancaPix::TRegistroPago& r) { paga = r; };
        TCobrancaPix::Pedido pedido = Pedido();
        pedido.qrImagem = dir_ / (baixa ? "baixada.png" : "desenhada.png");
        const std::size_t downloads = Count("GET", "/qrcode/");
        cobranca.Criar(pedido);
        ASSERT_TRUE(QTest::qWaitFor([&] { return criadas == 1; }, 20000));
        EXPECT_FALSE(cobranca.QrCode().isNull());
        const int id = JsonGetInteger(&*cobranca.Registro(), "fmp_idpk");
        ASSERT_TRUE(QTest::qWaitFor([&] { return fs::exists(pedido.qrImagem); }, 20000));
        EXPECT_GT(Count("GET", "/qrcode/"), downloads);
        const QImage arquivo(QString::fromStdString(pedido.qrImagem.string()));
        EXPECT_FALSE(arquivo.isNull());
        EXPECT_EQ(cobranca.estado(), TCobrancaPix::Estado::Aguardando);
        ASSERT_TRUE(server_.pay(id));
        ASSERT_TRUE(QTest::qWaitFor([&] { return paga.has_value(); }, 20000));
        EXPECT_EQ(paga->Fmp_idpk, id);
        ASSERT_TRUE(QTest::qWaitFor([&] { return cobranca.TarefasEmAndamento() == 0; }, 20000));
    }
    EXPECT_EQ(Count("DELETE", "/api/v1/FinanceiroMovimento/Pix/"), 0u);
}

// A copy-and-paste text that would charge another amount is a platform fault: nothing is shown,
// and the charge it came with is cancelled.
TEST_F(CobrancaPix, ATextForAnotherAmountIsNeverShownAndItsChargeIsCancelled) {
    sandbox::Fault outroValor;
    outroValor.pathPrefix = "/api/v1/FinanceiroMovimento/PixInstantaneo";
    outroValor.method = "POST";
    outroValor.kind = sandbox::FaultKind::OtherAmount;
    server_.addFault(outroValor);
    cobranca_.Criar(Pedido());
    ASSERT_TRUE(Ended());
    EXPECT_EQ(criadas_, 0);
    EXPECT_TRUE(cobranca_.QrCode().isNull());
    EXPECT_EQ(mensagem_, msg::CodigoPixInvalido("valor R$ 12,51 diferente do cobrado, R$ 12,50"));
    EXPECT_FALSE(fs::exists(dir_ / "pix.png"));
    EXPECT_EQ(Count("GET", "/qrcode/"), 0u);
    ASSERT_EQ(Count("DELETE", "/api/v1/FinanceiroMovimento/Pix/"), 1u);
    EXPECT_FALSE(paga_);
}

TEST_F(CobrancaPix, ACancellationAskedWhileRegisteringIsCarriedOutOnceTheChargeExists) {
    sandbox::Fault slow;
    slow.pathPrefix = "/api/v1/FinanceiroMovimento/PixInstantaneo";
    slow.method = "POST";
    slow.kind = sandbox::FaultKind::Timeout;
    slow.delayMs = 500;
    server_.addFault(slow);
    cobranca_.Criar(Pedido());
    cobranca_.Cancelar();
    EXPECT_EQ(cobranca_.estado(), TCobrancaPix::Estado::Registrando);
    ASSERT_TRUE(Ended());
    EXPECT_EQ(mensagem_, msg::kCobrancaCancelada);
    EXPECT_EQ(Count("DELETE", "/api/v1/FinanceiroMovimento/Pix/"), 1u);
}

// The cancellation keeps trying while the platform cannot be reached, and ends by what the platform
// finally says, or, when its time runs out, by saying it could not be confirmed.
TEST_F(CobrancaPix, AStandingCancellationEndsBySettlingOrByItsTime) {
    cobranca_.setLimiteCancelamentoMs(2500);
    cobranca_.Criar(Pedido());
    ASSERT_TRUE(QTest::qWaitFor([this] { return criadas_ == 1; }, 20000));
    const int id = Id();
    Unreachable();
    cobranca_.Cancelar();
    EXPECT_EQ(cobranca_.estado(), TCobrancaPix::Estado::Cancelando);
    cobranca_.Cancelar();  // asked twice: still one cancellation
    ASSERT_TRUE(Ended());
    EXPECT_EQ(mensagem_, msg::kCancelamentoNaoConfirmado);
    EXPECT_TRUE(server_.charge(id));
    EXPECT_EQ(avisos_, std::vector<std::string>{msg::kSemConexaoAguardando});  // said once
    EXPECT_GE(Count("DELETE", "/api/v1/FinanceiroMovimento/Pix/"), 2u);
}

TEST_F(CobrancaPix, ARefusedCancellationOfAPaidChargeReportsThePayment) {
    cobranca_.Criar(Pedido());
    ASSERT_TRUE(QTest::qWaitFor([this] { return criadas_ == 1; }, 20000));
    const int id = Id();
    // Paid between the last check and the cancellation: the platform refuses it, the read tells why.
    Unreachable();
    ASSERT_TRUE(server_.pay(id));
    server_.clearFaults();
    cobranca_.Cancelar();
    ASSERT_TRUE(Ended());
    ASSERT_TRUE(paga_);
    EXPECT_EQ(paga_->Fmp_idpk, id);
    EXPECT_FALSE(mensagem_);
    ASSERT_EQ(avisos_.size(), 1u);  // the platform's own refusal, as a toast
}

TEST_F(CobrancaPix, ARefusedTokenMeansOneNewLoginAndTheChecksGoOn) {
    cobranca_.Criar(Pedido());
    ASSERT_TRUE(QTest::qWaitFor([this] { return criadas_ == 1; }, 20000));
    server_.clearRequests();
    server_.expireTokens();
    ASSERT_TRUE(QTest::qWaitFor([this] { return Count("POST", "/api/v1/Login/Logar") == 1; }, 20000));
    ASSERT_TRUE(server_.pay(Id()));
    ASSERT_TRUE(Ended());
    EXPECT_TRUE(paga_);
    EXPECT_EQ(Count("POST", "/api/v1/Login/Logar"), 1u);
}

// A refused new login is not the end of a live charge: the checks log in again with a growing
// pause; a payment seen once the login works again is paid, and a run that must end while the
// platform still refuses says the state is unknown (naming the charge), never the refused-login
// error a till reads as "not paid".
TEST_F(CobrancaPix, ARefusedLoginKeepsTheChargeCheckedWithinItsBound) {
    for (const bool voltaAntes : {true, false}) {
        SCOPED_TRACE(voltaAntes ? "the login works again within the bound" : "past the bound");
        server_.reset();
        ASSERT_EQ(ClassificarLogin(api_.Login().Logar(
                      talvenor::api::TLogarParams::New()->setEmail(kAna)->setSenha(kSenha))),
                  TLoginResultado::Aceito);
        TCobrancaPix cobranca(&api_);
        Desfecho desfecho;
        auto& [paga, mensagem] = desfecho;
        cobranca.setCredenciais(kAna, kSenha);
        cobranca.setLimiteSemLoginMs(voltaAntes ? 60000 : 1500);
        desfecho.Ouvir(cobranca);
        cobranca.Criar(Pedido());
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return cobranca.estado() == TCobrancaPix::Estado::Aguardando; }, 20000));
        const std::string id = JsonGetString(&*cobranca.Registro(), "fmp_idpk");
        server_.clearRequests();
        ASSERT_TRUE(server_.setPassword(kAna, "Trocada@1"));  // changed on the web: the token goes too
        ASSERT_TRUE(QTest::qWaitFor([this] { return Count("POST", "/api/v1/Login/Logar") >= 2; }, 20000));
        if (voltaAntes) {
            ASSERT_TRUE(server_.setPassword(kAna, kSenha));
            ASSERT_TRUE(server_.pay(std::stoll(id)));
        }
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return cobranca.estado() == TCobrancaPix::Estado::Encerrada; }, 30000));
        if (voltaAntes) {
            ASSERT_TRUE(paga);
            EXPECT_EQ(std::to_string(paga->Fmp_idpk), id);
            EXPECT_FALSE(mensagem);
        } else {
            EXPECT_FALSE(paga);
            EXPECT_EQ(mensagem, msg::EstadoDesconhecido(id));
            EXPECT_TRUE(server_.charge(std::stoll(id))) << "still payable: nothing was cancelled";
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return cobranca.TarefasEmAndamento() == 0; }, 20000));
    }
}

// A read that answers "sucesso" without the charge is no proof that it is gone: it is cancelled,
// and only the platform's confirmation ends it as cancelled; a refused cancellation keeps reading,
// and a payment seen meanwhile is a payment.
TEST_F(CobrancaPix, AnEmptyReadIsSettledOnlyByAConfirmedCancellationOrThePayment) {
    struct Case {
        const char* name;
        bool deleteRefused;
        bool paidMeanwhile;
        const char* ends;  // "paid", "cancelled" or "unknown"
    } cases[] = {
        {"cancellation refused, then paid", true, true, "paid"},
        {"cancellation confirmed", false, false, "cancelled"},
        {"cancellation refused until its time runs out", true, false, "unknown"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server_.clearFaults();
        TCobrancaPix cobranca(&api_);
        Desfecho desfecho;
        auto& [paga, mensagem] = desfecho;
        cobranca.setLimiteCancelamentoMs(3000);
        desfecho.Ouvir(cobranca);
        cobranca.Criar(Pedido());
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return cobranca.estado() == TCobrancaPix::Estado::Aguardando; }, 20000));
        const std::string id = JsonGetString(&*cobranca.Registro(), "fmp_idpk");
        server_.clearRequests();
        server_.addFault(sandbox::Fault{"/api/v1/FinanceiroMovimento/PixInstantaneo/", "GET", 1,
                                        sandbox::FaultKind::Empty});
        if (c.deleteRefused) {
            sandbox::Fault refuse{"/api/v1/FinanceiroMovimento/Pix/", "DELETE", -1,
                                  sandbox::FaultKind::Refused};
            refuse.message = "Não é possível cancelar uma cobrança liquidada.";
            server_.addFault(refuse);
        }
        ASSERT_TRUE(QTest::qWaitFor(
            [this] { return Count("DELETE", "/api/v1/FinanceiroMovimento/Pix/") >= 1; }, 20000));
        if (c.paidMeanwhile) {
            ASSERT_TRUE(server_.pay(std::stoll(id)));
        }
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return cobranca.estado() == TCobrancaPix::Estado::Encerrada; }, 30000));
        const std::string ends = paga                                  ? "paid"
                                 : mensagem == msg::kCobrancaCancelada ? "cancelled"
                                                                       : "unknown";
        EXPECT_EQ(ends, c.ends) << mensagem.value_or("");
        if (std::string(c.ends) == "unknown") {
            EXPECT_EQ(mensagem, msg::EstadoDesconhecido(id));
        }
        EXPECT_EQ(server_.charge(std::stoll(id)).has_value(), std::string(c.ends) != "cancelled");
        ASSERT_TRUE(QTest::qWaitFor([&] { return cobranca.TarefasEmAndamento() == 0; }, 20000));
    }
}

TEST_F(CobrancaPix, TwoRefusedTokensInARowThenThePaymentIsPaid) {
    cobranca_.Criar(Pedido());
    ASSERT_TRUE(QTest::qWaitFor([this] { return criadas_ == 1; }, 20000));
    server_.clearRequests();
    server_.addFault(sandbox::Fault{"/api/v1/FinanceiroMovimento/PixInstantaneo/", "GET", 2,
                                    sandbox::FaultKind::Unauthorized});
    // Both refusals used up: the token is gone, so the next check must log in first.
    ASSERT_TRUE(QTest::qWaitFor(
        [this] { return Count("GET", "/api/v1/FinanceiroMovimento/PixInstantaneo/") >= 2; }, 20000));
    ASSERT_TRUE(server_.pay(Id()));
    ASSERT_TRUE(Ended());
    ASSERT_TRUE(paga_);
    EXPECT_FALSE(mensagem_);
}

// The platform numbers charges past 2^31: the charge created is the one read and paid.
TEST_F(CobrancaPix, AnIdentifierPastThirtyTwoBitsIsReadAndPaid) {
    ASSERT_TRUE(server_.setNextChargeId(3000000001LL));
    cobranca_.Criar(Pedido());
    ASSERT_TRUE(QTest::qWaitFor([this] { return criadas_ == 1; }, 20000));
    EXPECT_EQ(JsonGetString(&*cobranca_.Registro(), "fmp_idpk"), "3000000001");
    ASSERT_TRUE(QTest::qWaitFor(
        [this] { return Count("GET", "/api/v1/FinanceiroMovimento/PixInstantaneo/3000000001") >= 1; },
        20000));
    ASSERT_TRUE(server_.pay(3000000001LL));
    ASSERT_TRUE(Ended());
    ASSERT_TRUE(paga_);
    EXPECT_EQ(paga_->Fmp_idpk, 3000000001LL);
    EXPECT_FALSE(mensagem_);
    EXPECT_EQ(Count("DELETE", "/api/v1/FinanceiroMovimento/Pix/"), 0u);
}

// A check the platform refuses is said once, not at every check, and the checks go on.
TEST_F(CobrancaPix, ARefusedCheckIsSaidOnceAndTheChecksGoOn) {
    cobranca_.Criar(Pedido());
    ASSERT_TRUE(QTest::qWaitFor([this] { return criadas_ == 1; }, 20000));
    sandbox::Fault refuse{"/api/v1/FinanceiroMovimento/PixInstantaneo/", "GET", 3,
                          sandbox::FaultKind::Refused};
    refuse.message = "Consulta indisponível no momento.";
    server_.addFault(refuse);
    ASSERT_TRUE(QTest::qWaitFor(
        [this] { return Count("GET", "/api/v1/FinanceiroMovimento/PixInstantaneo/") >= 4; }, 20000));
    ASSERT_TRUE(server_.pay(Id()));
    ASSERT_TRUE(Ended());
    EXPECT_TRUE(paga_);
    EXPECT_EQ(avisos_, std::vector<std::string>{"Consulta indisponível no momento."});
}

// A creation whose answer never came is looked for among the open charges of the account with the
// same amount and description that are new since just before it was sent: that one is cancelled,
// an older look-alike (another till's sale) is left alone.
TEST_F(CobrancaPix, ACreationWithoutAnswerIsLookedForAndCancelled) {
    // A short wait for answers keeps the test quick; the margins below are what matter. The client
    // notices a silent answer within about a second of its limit, so the platform carries the
    // creation out well after that, and the look-up outlasts the platform's delay.
    api_.Api()->SetTimeoutResponse(5000);
    for (const bool olderTwin : {false, true}) {
        SCOPED_TRACE(olderTwin ? "with an older open charge alike" : "alone");
        server_.clearFaults();
        TCobrancaPix twin(&api_);
        if (olderTwin) {
            twin.Criar(Pedido(777, "Igual"));
            ASSERT_TRUE(
                QTest::qWaitFor([&] { return twin.estado() == TCobrancaPix::Estado::Aguardando; }, 20000));
        }
        TCobrancaPix lost(&api_);
        std::optional<std::string> mensagem;
        lost.OnSemPagamento = [&](const std::string& m) { mensagem = m; };
        lost.setLimiteCancelamentoMs(15000);
        sandbox::Fault late;
        late.pathPrefix = "/api/v1/FinanceiroMovimento/PixInstantaneo";
        late.method = "POST";
        late.kind = sandbox::FaultKind::Timeout;
        late.delayMs = 9000;  // past the client's 5 s: the answer is lost, the charge is made
        server_.addFault(late);
        server_.clearRequests();
        lost.Criar(Pedido(777, "Igual"));
        // 5 s for the lost answer, then the look-up and the cancellation: generous on a busy machine.
        ASSERT_TRUE(QTest::qWaitFor([&] { return mensagem.has_value(); }, 90000));
        EXPECT_EQ(*mensagem, msg::kSemConexao);
        EXPECT_EQ(Count("DELETE", "/api/v1/FinanceiroMovimento/Pix/"), 1u);
        if (olderTwin) {
            EXPECT_TRUE(server_.charge(JsonGetInteger(&*twin.Registro(), "fmp_idpk")));
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return lost.TarefasEmAndamento() == 0; }, 5000));
        twin.Cancelar();
        ASSERT_TRUE(QTest::qWaitFor([&] { return twin.TarefasEmAndamento() == 0; }, 10000));
    }
}

// Two pictures fetched into the same file at once (a reopened charge while another one's picture is
// still coming): each download returns its own picture and the file ends whole.
TEST_F(CobrancaPix, TwoDownloadsIntoOneFileEachKeepTheirOwnPicture) {
    TCobrancaPix outra(&api_);
    TCobrancaPix::Pedido segunda = Pedido(222, "Segunda");
    segunda.qrImagem = dir_ / "outra.png";
    cobranca_.Criar(Pedido(111, "Primeira"));
    outra.Criar(segunda);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return cobranca_.estado() == TCobrancaPix::Estado::Aguardando &&
                   outra.estado() == TCobrancaPix::Estado::Aguardando;
        },
        20000));
    const std::string lenta = JsonGetString(&*cobranca_.Registro(), "fmp_link_qrcode");
    const std::string rapida = JsonGetString(&*outra.Registro(), "fmp_link_qrcode");
    QImage esperadaLenta;
    QImage esperadaRapida;
    ASSERT_TRUE(BaixarImagem(lenta, dir_ / "lenta.png", &esperadaLenta));
    ASSERT_TRUE(BaixarImagem(rapida, dir_ / "rapida.png", &esperadaRapida));
    ASSERT_NE(esperadaLenta, esperadaRapida);

    sandbox::Fault demora;
    demora.pathPrefix = "/qrcode/";
    demora.kind = sandbox::FaultKind::Timeout;
    demora.delayMs = 1500;
    server_.addFault(demora);
    const fs::path arquivo = dir_ / "QRCode.png";
    QImage imagemLenta;
    QImage imagemRapida;
    bool okLenta = false;
    const std::size_t antes = Count("GET", "/qrcode/");
    std::thread primeira([&] { okLenta = BaixarImagem(lenta, arquivo, &imagemLenta); });
    // The slow one has asked (and made its file) before the quick one starts.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Count("GET", "/qrcode/") > antes; }, 10000));
    EXPECT_TRUE(BaixarImagem(rapida, arquivo, &imagemRapida));
    primeira.join();
    EXPECT_TRUE(okLenta);
    EXPECT_EQ(imagemLenta, esperadaLenta);
    EXPECT_EQ(imagemRapida, esperadaRapida);
    const QImage final(QString::fromStdString(arquivo.string()));
    EXPECT_TRUE(final == esperadaLenta || final == esperadaRapida);
    std::size_t sobras = 0;
    for (const auto& entrada : fs::directory_iterator(dir_.path())) {
        sobras += entrada.path().extension() == ".part" ? 1 : 0;
    }
    EXPECT_EQ(sobras, 0u);
    cobranca_.Cancelar();
    outra.Cancelar();
    ASSERT_TRUE(QTest::qWaitFor([&] { return outra.TarefasEmAndamento() == 0; }, 20000));
}

TEST_F(CobrancaPix, LoginAnswersAreToldApart) {
    struct Case {
        const char* what;
        std::optional<sandbox::FaultKind> fault;
        std::string senha;
        TLoginResultado resultado;
    };
    const std::vector<Case> cases = {
        {"wrong password", std::nullopt, "errada", TLoginResultado::Recusado},
        {"server error", sandbox::FaultKind::ServerError, kSenha, TLoginResultado::Indisponivel},
        {"not JSON", sandbox::FaultKind::Malformed, kSenha, TLoginResultado::Indisponivel},
        {"dropped", sandbox::FaultKind::Close, kSenha, TLoginResultado::SemResposta},
        {"accepted", std::nullopt, kSenha, TLoginResultado::Aceito},  // last: it fills the cache
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        server_.clearFaults();
        if (c.fault) {
            sandbox::Fault fault;
            fault.pathPrefix = "/api/v1/Login";
            fault.kind = *c.fault;
            server_.addFault(fault);
        }
        talvenor::api::TTalvenorApi fresh(talvenor::api::TTalvenorAmbiente::amSandbox);
        const auto answer = fresh.Login().Logar(
            talvenor::api::TLogarParams::New()->setEmail("juliana@mercadomendes.com.br")->setSenha(c.senha));
        EXPECT_EQ(ClassificarLogin(answer), c.resultado);
        EXPECT_EQ(MensagemLogin(c.resultado).empty(), c.resultado == TLoginResultado::Aceito);
    }
}

}  // namespace
}  // namespace quenbal
