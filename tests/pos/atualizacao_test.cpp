// The update screen over the point-of-sale window: an update never replaces the program while the
// till's charge exists and its answer is not written, and never holds the charge up. It installs
// before the charge exists (the updated program, started with the same argument and confirmed up,
// makes it) or once the till has its answer; a run that has answered is never carried on.
#include <QPointer>
#include <QStringList>

#include "app/atualizador.h"
#include "common/digest.h"
#include "common/json_helpers.h"
#include "pos/pdv_protocol.h"
#include "sandbox/sandbox_server.h"
#include "screens/frm_atualizacao.h"
#include "screens/register.h"
#include "shell/route_controller.h"
#include "tests/pos/pos_fixture.h"
#include "tests/support/self_update.h"

namespace quenbal::pos::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kRota = "ABERTURA/ATUALIZACAO";
const std::string& kAntigo = ::quenbal::test::kVersaoEmExecucao;
const std::string& kNovo = ::quenbal::test::kVersaoPublicada;

class PosUpdate : public PosTest {
  protected:
    void SetUp() override {
        PosTest::SetUp();
        server_.start();
        StartDataModule(server_.baseUrl());
        screens::RegistrarTelaAtualizacao();
    }
    void TearDown() override {
        PosTest::TearDown();
        server_.stop();
    }

    // The next version, downloadable from the sandbox, as the update check hands it to the screen.
    json::Value Registro() {
        const fs::path file = dir_ / "publicado" / "quenbal";
        WriteBinaryFile(file, kNovo);
        EXPECT_TRUE(server_.publishUpdate(7, json::Value::Object(), file));
        json::Value record = json::Value::Object();
        record.add("obrigatoria", "S")
            .add("url", server_.baseUrl() + "/updates/7/quenbal")
            .add("sha256", Sha256Hex(kNovo));
        return ::quenbal::test::Assinado(record);
    }
    // The update check's hand-over, as the window gets it.
    bool Encontrada(const json::Value& registro, const std::string& impedimento = {}) {
        return window_->AtualizacaoEncontrada(registro, impedimento);
    }
    // The update screen opened over the window with an automatic install (the window is maximised).
    void AbrirAtualizacao() {
        ASSERT_TRUE(WaitFor([this] { return window_->route != nullptr; }));
        const json::Value registro = Registro();
        window_->route->Open(kRota,
                             shell::TRouteParams::New()
                                 ->AddPair("object", &registro)
                                 ->AddPair("atualizarAutomaticamente", true),
                             shell::etBottomToTop);
    }
    // The platform takes `ms` to answer the next `method` request under `prefix`.
    void Slow(const std::string& prefix, const std::string& method, int ms) {
        sandbox::Fault slow;
        slow.pathPrefix = prefix;
        slow.method = method;
        slow.kind = sandbox::FaultKind::Timeout;
        slow.delayMs = ms;
        server_.addFault(slow);
    }
    void SlowLogin(int ms) { Slow("/api/v1/Login", "POST", ms); }
    std::size_t Count(const std::string& method, const std::string& prefix) const {
        std::size_t n = 0;
        for (const auto& r : server_.requests()) {
            n += r.method == method && r.path.starts_with(prefix) ? 1 : 0;
        }
        return n;
    }
    std::string Front() const {
        const auto active = window_->route ? window_->route->ActiveFrame() : nullptr;
        return active ? active->getRoute() : std::string();
    }

    sandbox::SandboxServer server_;
    fs::path executavel_ = dir_ / "bin" / "quenbal";
    ::quenbal::test::SelfUpdateSeams seams_{executavel_};
    std::vector<std::pair<QString, QStringList>>& reinicios_ = seams_.reinicios;
};

TEST_F(PosUpdate, AnOpenChargeDefersTheInstallUntilTheTillHasItsAnswer) {
    Open(Configuration("12.5"));
    ASSERT_TRUE(WaitForCharge());
    AbrirAtualizacao();
    // The screen gives way to the charge, which goes on being checked.
    ASSERT_TRUE(WaitFor([this] { return window_->InstalacaoAdiada(); }));
    EXPECT_TRUE(WaitFor([this] { return Front().empty() && !window_->route->TransitionRunning(); }));
    EXPECT_FALSE(window_->AtualizandoSistema());
    EXPECT_TRUE(window_->rcMenu->isVisible());
    EXPECT_EQ(Count("GET", "/updates/"), 0u);
    EXPECT_EQ(ReadBinaryFile(executavel_), kAntigo);

    ASSERT_TRUE(server_.pay(JsonGetInteger(&*window_->FPixInstantaneo(), "fmp_idpk")));
    ASSERT_TRUE(WaitForEnd());
    const json::Value outcome = Outcome();
    EXPECT_EQ(JsonGetString(&outcome, "status"), "sucesso");
    // Installed for the till's next sale, not started over this one.
    EXPECT_EQ(ReadBinaryFile(executavel_), kNovo);
    EXPECT_TRUE(reinicios_.empty());
    EXPECT_FALSE(window_->Substituido());
}

TEST_F(PosUpdate, BeforeTheChargeExistsTheUpdatedProgramTakesTheSaleOver) {
    // The login is slow: the update comes while no charge exists.
    SlowLogin(3000);
    TFormCobrancaPDV& window = Open(Configuration("12.5"));
    AbrirAtualizacao();
    ASSERT_TRUE(WaitFor([this] { return !reinicios_.empty(); }));
    EXPECT_EQ(ReadBinaryFile(executavel_), kNovo);
    EXPECT_EQ(reinicios_[0].first.toStdString(), executavel_.string());
    // The configuration (with the till's password) goes over in an owner-only file, never as an
    // argument the updated program's command line would show.
    const QStringList argumentos = reinicios_[0].second;
    ASSERT_EQ(argumentos.size(), 2);
    EXPECT_EQ(argumentos[0], QString::fromLatin1(kHandoverOption));
    EXPECT_FALSE(argumentos.join(' ').contains(QString::fromUtf8(kSenha)));
    const fs::path entrega = argumentos[1].toStdString();
    EXPECT_EQ(fs::status(entrega).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(TakeHandoverFile(entrega), FileText(dir_ / "pdv.json"));
    ASSERT_TRUE(WaitForEnd(20000));
    EXPECT_TRUE(window.Substituido());
    // No charge of this run, and no answer: both are the updated program's.
    EXPECT_EQ(Count("POST", "/api/v1/FinanceiroMovimento/PixInstantaneo"), 0u);
    EXPECT_FALSE(fs::exists(window.ReturnFile()));
}

TEST_F(PosUpdate, AFailedInstallTakesTheScreenAwayAndTheChargeIsMade) {
    SlowLogin(1500);
    Open(Configuration("12.5"));
    ASSERT_TRUE(WaitFor([this] { return window_->route != nullptr; }));
    json::Value quebrado = json::Value::Object();
    quebrado.add("obrigatoria", "N")
        .add("url", server_.baseUrl() + "/updates/8/quenbal")
        .add("sha256", Sha256Hex(kNovo));
    quebrado = ::quenbal::test::Assinado(quebrado);
    window_->route->Open(
        kRota,
        shell::TRouteParams::New()->AddPair("object", &quebrado)->AddPair("atualizarAutomaticamente", true),
        shell::etBottomToTop);
    // The screen goes with the failed install: the charge is made and shown, and checked.
    ASSERT_TRUE(WaitForCharge());
    EXPECT_TRUE(WaitFor([this] { return Front().empty() && !window_->route->TransitionRunning(); }));
    EXPECT_FALSE(window_->AtualizandoSistema());
    EXPECT_EQ(ReadBinaryFile(executavel_), kAntigo);
    EXPECT_TRUE(reinicios_.empty());
    EXPECT_TRUE(window_->rcMenu->isVisible());
    EXPECT_TRUE(window_->rcCobrancaGerar->isVisible());
    ASSERT_TRUE(server_.pay(JsonGetInteger(&*window_->FPixInstantaneo(), "fmp_idpk")));
    ASSERT_TRUE(WaitForEnd());
    const json::Value outcome = Outcome();
    EXPECT_EQ(JsonGetString(&outcome, "status"), "sucesso");
}

// What the update check's find does to the sale: the screen comes up only for an install that can
// start before the charge exists; otherwise the sale goes on, with the install (when it can be
// done at all) after the answer.
TEST_F(PosUpdate, TheUpdateScreenComesOnlyForAnInstallThatCanStartNow) {
    struct Caso {
        const char* nome;
        bool comCobranca;
        const char* impedimento;
        bool tela;
        bool adiada;
    };
    const std::vector<Caso> casos = {
        {"before the charge", false, "", true, false},
        {"before the charge, cannot install", false, "the folder belongs to the package manager", false,
         false},
        {"charge open", true, "", false, true},
        {"charge open, cannot install", true, "the record's signature does not verify", false, false},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        if (!caso.comCobranca) {
            SlowLogin(4000);
        }
        Open(Configuration("12.5", false));
        if (caso.comCobranca) {
            ASSERT_TRUE(WaitForCharge());
        }
        EXPECT_EQ(Encontrada(Registro(), caso.impedimento), caso.tela);
        EXPECT_EQ(window_->InstalacaoAdiada(), caso.adiada);
        EXPECT_FALSE(window_->AtualizandoSistema());
        window_->rcBtnCancelarClick();
        ASSERT_TRUE(WaitForEnd(30000));
        server_.clearFaults();
    }
}

// The till cancels while the install runs: its "Cobrança cancelada." stands, the new version is
// installed for the next sale but not started, and no charge is made by anyone.
TEST_F(PosUpdate, ACancelDuringTheInstallIsNeverUndoneByTheNewVersion) {
    SlowLogin(3000);
    Slow("/updates/", "GET", 1500);
    TFormCobrancaPDV& window = Open(Configuration("12.5"));
    AbrirAtualizacao();
    ASSERT_TRUE(
        WaitFor([&window] { return window.TarefasEmAndamento() > 0 && window.AtualizandoSistema(); }));
    window.rcBtnCancelarClick();
    ASSERT_TRUE(WaitForEnd(20000));
    EXPECT_EQ(Mensagem(), "Cobrança cancelada.");
    EXPECT_EQ(ReadBinaryFile(executavel_), kNovo);
    EXPECT_TRUE(reinicios_.empty());
    EXPECT_FALSE(window.Substituido());
    EXPECT_EQ(Count("POST", "/api/v1/FinanceiroMovimento/PixInstantaneo"), 0u);
}

}  // namespace
}  // namespace quenbal::pos::test
