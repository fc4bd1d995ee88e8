// The update screen on the main window, offscreen, against the sandbox platform in-process: when
// it shows, what it offers, what an install leaves on disk (a stand-in executable in the test's
// folder, never the test program), and that nothing gets past a mandatory update.
#include "screens/frm_atualizacao.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <filesystem>

#include "app/atualizador.h"
#include "common/base64.h"
#include "common/clock.h"
#include "common/device.h"
#include "common/digest.h"
#include "common/json_helpers.h"
#include "common/log.h"
#include "common/update_signature.h"
#include "screens/frm_login.h"
#include "shell/accessibility.h"
#include "shell/edit.h"
#include "shell/gui_helpers.h"
#include "shell/services.h"
#include "shell/thread.h"
#include "shell/wait.h"
#include "tests/screens/screens_fixture.h"
#include "tests/support/self_update.h"

namespace quenbal::screens::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kRota = "ABERTURA/ATUALIZACAO";
const std::string& kAntigo = ::quenbal::test::kVersaoEmExecucao;
const std::string& kNovo = ::quenbal::test::kVersaoPublicada;

class FrmAtualizacaoTest : public ScreensTest {
  protected:
    // SetUp swaps the application closer for a counter. A close request during a mandatory update
    // then shows up in fechamentos_ instead of ending the test process.
    void SetUp() override {
        ScreensTest::SetUp();
        SetApplicationCloser([this] { ++fechamentos_; });
    }
    void TearDown() override {
        ScreensTest::TearDown();
        // The closer is cleared only after the base teardown, so any close request made while the
        // fixture shuts down is still only counted.
        SetApplicationCloser({});
    }

    // Always one above the running version, so the published record is newer than the program. For
    // example, with version 41 running, Publicar publishes 42, and the check is later seen asking
    // for 43.
    static int Proxima() { return AppVersionNumber() + 1; }

    // Publishes the next version with `membros` and, unless `semArquivo`, `bytes` as its download
    // (the sandbox adds its address and digest). Answers the record as published.
    json::Value Publicar(json::Value membros, const std::string& bytes = kNovo) {
        // The download is written to dir_/publicado/quenbal first, so the sandbox serves exactly
        // `bytes` at the version's address.
        const fs::path file = dir_ / "publicado" / "quenbal";
        WriteBinaryFile(file, bytes);
        // This is EXPECT, not ASSERT, so a refused publish is reported but the record is still
        // built and returned.
        EXPECT_TRUE(server().publishUpdate(Proxima(), membros, file));
        // The url and sha256 are added only when the caller left them out. This lets a case keep a
        // wrong digest: "digest mismatch" passes its own sha256 while the file still holds kNovo.
        if (!membros.find("url")) {
            membros.add("url", server().baseUrl() + "/updates/" + std::to_string(Proxima()) + "/quenbal");
        }
        if (!membros.find("sha256")) {
            membros.add("sha256", Sha256Hex(bytes));
        }
        // Signing comes last, so the signature for version Proxima() covers the address and digest
        // added above.
        return ::quenbal::test::Assinado(membros, Proxima());
    }
    // The obrigatoria value is stored exactly as given, so cases can try "s" or an empty string.
    // The data is empty unless a date is passed.
    static json::Value Registro(const std::string& obrigatoria, const std::string& data = {}) {
        json::Value record = json::Value::Object();
        record.add("obrigatoria", obrigatoria).add("data_disponivel", data).add("atualizar_skia", "N");
        return record;
    }

    // The update screen opened as the update check opens it.
    TFrmAtualizacao* Abrir(const json::Value& registro, bool automatico = false) {
        // The screen receives a pointer to the caller's record under "object", not a copy, along
        // with the automatic-install flag.
        window_->route->Open(kRota,
                             shell::TRouteParams::New()
                                 ->AddPair("object", &registro)
                                 ->AddPair("atualizarAutomaticamente", automatico),
                             shell::etBottomToTop);
        // If the route never shows, this is reported and Frame may answer null. Every caller
        // checks the pointer with ASSERT_NE before using it.
        EXPECT_TRUE(WaitForRoute(kRota));
        return Frame<TFrmAtualizacao>(kRota);
    }
    // Runs the window's update check as its first activation does, on a task.
    void Verificar() {
        // Through the QPointer, the task sees null instead of a dangling window if the window is
        // destroyed while the check runs.
        QPointer<shell::TFormPai> window(window_.get());
        // The service function is read here, on the calling thread, and captured by value in the
        // task.
        auto check = shell::Services().checkForUpdate;
        shell::TMyThread::Anonymous([check, window] { check(window); });
    }
    // No task is running and what they handed over has run.
    static bool Quieto() {
        // Running queued steps can start new work, which can queue more steps. So each of the ten
        // rounds waits for running work to reach zero and then drains the queue. The last line
        // confirms nothing restarted after the final drain. A wait that times out returns false at
        // once.
        for (int round = 0; round < 10; ++round) {
            if (!WaitFor([] { return shell::RunningWork() == 0; })) {
                return false;
            }
            RunQueuedSteps();
        }
        return shell::RunningWork() == 0;
    }
    // The "new_" prefix goes to the support helper's check for a download beside the executable.
    // Any other prefix looks for bin/<prefix>quenbal, so "old_" checks bin/old_quenbal.
    bool Existe(const std::string& prefixo) const {
        return prefixo == "new_" ? ::quenbal::test::HaDownloadAoLado(executavel_)
                                 : fs::exists(dir_ / "bin" / (prefixo + "quenbal"));
    }

    // This must be declared before seams_, which is built from it. Members initialise in
    // declaration order.
    fs::path executavel_ = dir_ / "bin" / "quenbal";
    ::quenbal::test::SelfUpdateSeams seams_{executavel_};
    // These are the restarts the install asked for, each as a program and its arguments, recorded
    // by seams_ rather than run.
    std::vector<std::pair<QString, QStringList>>& reinicios_ = seams_.reinicios;
    // This counts calls to the application closer. It is reset by hand in tests that expect more
    // than one.
    int fechamentos_ = 0;
};

TEST_F(FrmAtualizacaoTest, OnlyAnExactCapitalSMakesTheUpdateMandatory) {
    struct Caso {
        const char* obrigatoria;
        const char* legenda;
        int tag;
    };
    // Of the four values, only "S" gives the close caption and tag 1. Lower-case "s", "N" and the
    // empty string all offer continue with tag 0.
    for (const Caso& caso :
         {Caso{"S", TFrmAtualizacao::kFechar, 1}, Caso{"s", TFrmAtualizacao::kContinuar, 0},
          Caso{"N", TFrmAtualizacao::kContinuar, 0}, Caso{"", TFrmAtualizacao::kContinuar, 0}}) {
        SCOPED_TRACE(caso.obrigatoria);
        // The server reset and program restart make the first activation run the check again,
        // against only this case's record.
        server().reset();
        const json::Value registro = Publicar(Registro(caso.obrigatoria));
        StopProgram();
        StartDataModule();
        ShowMainWindow();  // its first activation finds the update
        ASSERT_TRUE(WaitForRoute(kRota));
        TFrmAtualizacao* tela = Frame<TFrmAtualizacao>(kRota);
        ASSERT_NE(tela, nullptr);
        EXPECT_EQ(tela->lbAttSair->Text().toStdString(), caso.legenda);
        EXPECT_EQ(tela->btnAttSair->Tag(), caso.tag);
        EXPECT_EQ(tela->txAttTexto->Text().toStdString(), TFrmAtualizacao::kProsseguir);
        EXPECT_TRUE(tela->rcAttAtualizar->isVisible());
        // The install control carries the download address in its TagString.
        EXPECT_EQ(tela->rcAttAtualizar->TagString().toStdString(), JsonGetString(&registro, "url"));
        EXPECT_TRUE(window_->AtualizandoSistema());
        const QStringList unnamed = shell::UnnamedActionables(window_.get());
        EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(", ").toStdString();
        // Enter installs a mandatory update; for an optional one it is the safe "continue".
        EXPECT_TRUE((caso.tag == 1 ? static_cast<shell::TControl*>(tela->rcAttAtualizar) : tela->btnAttSair)
                        ->hasFocus())
            << "Enter's default";
        // The whole panel shows, with a margin, in the main window's width.
        const QRect painel(tela->rcAttFundo->mapTo(window_.get(), QPoint(0, 0)), tela->rcAttFundo->size());
        // The panel must sit 8 px inside each edge. In an 800 px wide window, it has to fall
        // between x 8 and 792.
        EXPECT_TRUE(window_->rect().adjusted(8, 8, -8, -8).contains(painel))
            << painel.x() << " " << painel.width();
        if (caso.tag == 1) {
            Screenshot("atualizacao_obrigatoria");
        }
    }
}

TEST_F(FrmAtualizacaoTest, AnUpdateNotYetDueNeverShows) {
    // Dates one day after and one day before now. The third case, 31/02/2020, is not a real date,
    // and the test expects the update to show anyway.
    const DateTime amanha = DateTime::FromTimePoint(Clock::now() + std::chrono::hours(24));
    const DateTime ontem = DateTime::FromTimePoint(Clock::now() - std::chrono::hours(24));
    struct Caso {
        std::string data;
        bool mostra;
    };
    for (const Caso& caso : {Caso{FormatDateTimeFullBr(amanha), false},
                             Caso{FormatDateTimeFullBr(ontem), true}, Caso{"31/02/2020 10:00:00", true}}) {
        SCOPED_TRACE(caso.data);
        server().reset();
        Publicar(Registro("S", caso.data));
        StopProgram();
        StartDataModule();
        // The log capture starts before the window shows, so the whole first check is captured.
        CapturedLog shown;  // the route controller writes each screen shown
        ShowMainWindow();
        // The check asked for the next versions and is over.
        ASSERT_TRUE(WaitFor([] {
            // A request for Proxima()+1 means the check went past the published record. Quieto
            // then lets every task finish before the screen's absence is judged.
            return !Requests("GET", "/Aplicativo/QUENBAL/LINUX/" + std::to_string(Proxima() + 1)).empty();
        }));
        ASSERT_TRUE(Quieto());
        if (caso.mostra) {
            EXPECT_TRUE(WaitForRoute(kRota));
        } else {
            EXPECT_FALSE(shown.Contains(std::string("screen shown: ") + kRota));
            EXPECT_FALSE(window_->AtualizandoSistema());
            EXPECT_NE(Front(), kRota);
        }
    }
}

TEST_F(FrmAtualizacaoTest, ALoginEndingLaterDoesNotCoverTheUpdateScreen) {
    // Two operators: a second login of the same one could be answered from the login cache.
    for (const auto& [obrigatoria, email] : {std::pair{"S", kAna}, std::pair{"N", kCarlos}}) {
        SCOPED_TRACE(obrigatoria);
        StopProgram();
        server().reset();
        StartDataModule();
        // The login panel is taken before publishing and checking, so the update screen opens over
        // it. The login is then submitted underneath.
        TFrmLogin& login = LoginPanel();
        Publicar(Registro(obrigatoria));
        Verificar();
        ASSERT_TRUE(WaitForRoute(kRota));
        login.edtUsuario->setText(email);
        login.edtSenha->setText(kSenha);
        login.rcBtnLogarClick();
        ASSERT_TRUE(WaitFor([] { return !Requests("POST", "/api/v1/Login").empty(); }));
        ASSERT_TRUE(Quieto());
        // The login request went out and all work is done, yet the update screen is still in
        // front.
        EXPECT_EQ(Front(), kRota);
        TFrmAtualizacao* tela = Frame<TFrmAtualizacao>(kRota);
        ASSERT_NE(tela, nullptr);
        // Esc leaves only an update that is not mandatory.
        PressKey(Qt::Key_Escape);
        RunQueuedSteps();
        // A mandatory screen stays after Esc. Its close button calls the closer exactly once. The
        // counter is zeroed so the next case starts clean.
        if (tela->Obrigatoria()) {
            EXPECT_TRUE(WaitForRoute(kRota));
            tela->btnAttSairClick();
            EXPECT_EQ(fechamentos_, 1);
            fechamentos_ = 0;
        } else {
            // The login that waited comes once the screen is left.
            EXPECT_TRUE(WaitForRoute("FINANCEIRO/COBRANCA", 20000));
            EXPECT_FALSE(window_->AtualizandoSistema());
        }
    }
}

TEST_F(FrmAtualizacaoTest, OnlyAVerifiedDownloadReplacesTheProgram) {
    ShowMainWindow();
    ASSERT_TRUE(WaitForRoute("LOGIN/ABERTURA"));
    struct Caso {
        const char* nome;
        std::function<json::Value()> registro;
    };
    const std::vector<Caso> falhas = {
        {"404",
         [this] {
             json::Value r = Registro("N");
             r.add("url", server().baseUrl() + "/updates/1/quenbal").add("sha256", Sha256Hex(kNovo));
             return ::quenbal::test::Assinado(r, Proxima());
         }},
        {"digest mismatch",
         [this] {
             json::Value r = Registro("N");
             // Passing sha256 makes Publicar keep this digest instead of the real one.
             r.add("sha256", Sha256Hex("other bytes"));
             return Publicar(r);
         }},
        {"not an executable", [this] { return Publicar(Registro("N"), "<html>erro</html>"); }},
        {"the running version again", [this] { return Publicar(Registro("N"), kAntigo); }},
    };
    for (const Caso& caso : falhas) {
        SCOPED_TRACE(caso.nome);
        TFrmAtualizacao* tela = Abrir(caso.registro());
        ASSERT_NE(tela, nullptr);
        // Between the click and the end of the attempt, Instalando and the overlay are on.
        // Afterwards the executable is untouched, there is no download beside it, and there is no
        // restart or close.
        tela->rcAttAtualizarClick();
        EXPECT_TRUE(tela->Instalando());
        EXPECT_TRUE(Overlay());
        ASSERT_TRUE(WaitFor([tela] { return !tela->Instalando(); }));
        EXPECT_FALSE(Overlay());
        EXPECT_EQ(Front(), kRota);
        EXPECT_EQ(ReadBinaryFile(executavel_), kAntigo);
        EXPECT_FALSE(Existe("new_"));
        EXPECT_TRUE(reinicios_.empty());
        EXPECT_EQ(fechamentos_, 0);
    }

    // A good download, installed at once as for a window that is not in its normal state.
    TFrmAtualizacao* tela = Abrir(Publicar(Registro("S")), true);
    ASSERT_NE(tela, nullptr);
    ASSERT_TRUE(WaitFor([this] { return !reinicios_.empty(); }));
    EXPECT_EQ(ReadBinaryFile(executavel_), kNovo);
    // 0755 gives the owner read, write and execute, and everyone else read and execute.
    EXPECT_EQ(fs::status(executavel_).permissions() & fs::perms::mask, static_cast<fs::perms>(0755));
    // The running version is kept as bin/old_quenbal.
    EXPECT_EQ(ReadBinaryFile(dir_ / "bin" / "old_quenbal"), kAntigo);
    EXPECT_FALSE(Existe("new_"));
    ASSERT_EQ(reinicios_.size(), 1u);
    // The restart is the same executable path, with an empty argument list.
    EXPECT_EQ(reinicios_[0].first.toStdString(), executavel_.string());
    EXPECT_TRUE(reinicios_[0].second.isEmpty()) << "the main window runs without arguments";
    EXPECT_TRUE(WaitFor([this] { return fechamentos_ == 1; }));
    EXPECT_FALSE(Overlay());
}

TEST_F(FrmAtualizacaoTest, AProgramFromThePackageManagerIsNotUpdatedInPlace) {
    // Every updater this test creates uses an installer pointed at dir_/sem/quenbal, a path this
    // test never writes.
    TAtualizador::SetFabrica(
        [this] { return TInstalador(QString::fromStdString((dir_ / "sem" / "quenbal").string())); });
    ShowMainWindow();
    ASSERT_TRUE(WaitForRoute("LOGIN/ABERTURA"));
    for (const char* obrigatoria : {"S", "N"}) {
        SCOPED_TRACE(obrigatoria);
        TFrmAtualizacao* tela = Abrir(Publicar(Registro(obrigatoria)), true);
        ASSERT_NE(tela, nullptr);
        EXPECT_FALSE(tela->PodeInstalar());
        EXPECT_EQ(tela->txAttTexto->Text().toStdString(), TFrmAtualizacao::kPeloSistema);
        EXPECT_FALSE(tela->rcAttAtualizar->isVisible());
        EXPECT_TRUE(tela->btnAttSair->isVisible());
        EXPECT_EQ(tela->lbAttSair->Text().toStdString(),
                  std::string(obrigatoria) == "S" ? TFrmAtualizacao::kFechar : TFrmAtualizacao::kContinuar);
        // The install control is hidden, so Return goes to the exit button.
        PressKey(Qt::Key_Return);  // the only button has the focus
        RunQueuedSteps();
        EXPECT_FALSE(tela->Instalando());
        // The screen refuses before any download is asked for.
        EXPECT_TRUE(Requests("GET", "/updates/").empty());
        if (std::string(obrigatoria) == "S") {
            EXPECT_EQ(fechamentos_, 1);
        } else {
            EXPECT_TRUE(WaitForRoute("LOGIN/ABERTURA"));
        }
    }
    EXPECT_EQ(ReadBinaryFile(executavel_), kAntigo);
    EXPECT_TRUE(reinicios_.empty());
}

TEST_F(FrmAtualizacaoTest, ARecordWithoutADigestOrAVerifiedSignatureIsNeverInstalled) {
    ShowMainWindow();
    ASSERT_TRUE(WaitForRoute("LOGIN/ABERTURA"));
    struct Caso {
        const char* nome;
        std::function<json::Value()> registro;
    };
    const std::vector<Caso> casos = {
        {"no digest",
         [this] {
             json::Value r = Registro("S");
             r.add("url", server().baseUrl() + "/updates/1/quenbal");
             return ::quenbal::test::Assinado(r, Proxima());
         }},
        {"unsigned",
         [this] {
             json::Value r = Publicar(Registro("S"));
             // Dropping assinatura leaves url and sha256 intact, so only the signature is missing.
             r.remove("assinatura");
             return r;
         }},
        {"signed by another key",
         [this] {
             json::Value r = Publicar(Registro("S"));
             r.remove("assinatura");
             // The record is re-signed with a key of 32 identical bytes instead of the sandbox's
             // key.
             r.add("assinatura", SignUpdateRecord(r, EncodeBase64Bytes(std::string(32, '\x11'))));
             return r;
         }},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        TFrmAtualizacao* tela = Abrir(caso.registro(), true);
        ASSERT_NE(tela, nullptr);
        EXPECT_FALSE(tela->PodeInstalar());
        EXPECT_EQ(tela->txAttTexto->Text().toStdString(), TFrmAtualizacao::kNaoConferivel);
        EXPECT_FALSE(tela->rcAttAtualizar->isVisible());
        // Queued steps run so any install they might start would show; the lines below check that
        // none did.
        RunQueuedSteps();
        EXPECT_FALSE(tela->Instalando());
        EXPECT_TRUE(Requests("GET", "/updates/").empty());
        EXPECT_EQ(ReadBinaryFile(executavel_), kAntigo);
    }
}

// A new version that does not confirm its start (it died, or hangs before its window) is put
// back: the previous version takes its place again and this run goes on.
TEST_F(FrmAtualizacaoTest, ANewVersionThatDoesNotConfirmItsStartIsRolledBack) {
    ShowMainWindow();
    ASSERT_TRUE(WaitForRoute("LOGIN/ABERTURA"));
    // With confirma false, the new version's start is never confirmed.
    seams_.confirma = false;
    TFrmAtualizacao* tela = Abrir(Publicar(Registro("S")), true);
    ASSERT_NE(tela, nullptr);
    ASSERT_TRUE(WaitFor([this] { return !reinicios_.empty(); }));
    // The wait covers the updater's confirmation window plus a 10 s margin.
    ASSERT_TRUE(WaitFor([tela] { return !tela->Instalando(); }, TAtualizador::kConfirmacaoMs + 10000));
    // The previous version is back in place, with no download left beside it.
    EXPECT_EQ(ReadBinaryFile(executavel_), kAntigo);
    EXPECT_FALSE(Existe("new_"));
    EXPECT_EQ(fechamentos_, 0) << "this run goes on";
    EXPECT_EQ(Front(), kRota);
}

}  // namespace
}  // namespace quenbal::screens::test
