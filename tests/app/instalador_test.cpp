// The installer against downloads served by the sandbox platform in-process, on a stand-in
// executable in a temporary folder: what reaches the executable's place, and what is left beside it.
#include "app/instalador.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "common/base64.h"
#include "common/digest.h"
#include "common/json_helpers.h"
#include "common/update_signature.h"
#include "sandbox/sandbox_server.h"
#include "tests/support/qt_app.h"
#include "tests/support/self_update.h"
#include "tests/support/temp_dir.h"

namespace quenbal {
namespace {

namespace fs = std::filesystem;
using Resultado = TInstalador::Resultado;

// kAntigo's bytes are what the executable holds at the start of every test; kNovo is what a good
// download must put there.
const std::string& kAntigo = test::kVersaoEmExecucao;
const std::string& kNovo = test::kVersaoPublicada;

class Instalador : public ::testing::Test {
  protected:
    // The server has to be running before Publicar asks for its base URL. The trusted update keys
    // are switched here and switched back in TearDown, so the keys chosen for these tests do not
    // outlive them.
    void SetUp() override {
        test::EnsureApplication();
        server_.start();
        WriteBinaryFile(executavel_, kAntigo);
        SetTrustedUpdateKeys(BuildUpdateKeys(true));
    }
    void TearDown() override { SetTrustedUpdateKeys(BuildUpdateKeys(false)); }

    // Serves `bytes` as the download of version `versao` and answers the record that names it with
    // `sha256` (their own digest when empty).
    json::Value Publicar(int versao, const std::string& bytes, std::string sha256 = {}) {
        // Each version gets its own folder under publicado, so published files never collide. The
        // record's address follows the /updates/<version>/quenbal pattern. Example: Publicar(12,
        // kNovo, outro) serves kNovo but names the digest of "something else".
        const fs::path file = dir_ / "publicado" / std::to_string(versao) / "quenbal";
        WriteBinaryFile(file, bytes);
        EXPECT_TRUE(server_.publishUpdate(versao, json::Value::Object(), file));
        return Registro(server_.baseUrl() + "/updates/" + std::to_string(versao) + "/quenbal",
                        sha256.empty() ? Sha256Hex(bytes) : sha256);
    }
    static json::Value Registro(const std::string& url, const std::string& sha256) {
        // An empty url or sha256 leaves its member out, which is how the "no address" and "no
        // digest" cases are built. obrigatoria is always "N" when test::Assinado signs. The cases
        // below change versao or obrigatoria after signing and expect the record to be refused.
        json::Value record = json::Value::Object();
        record.add("obrigatoria", "N");
        if (!url.empty()) {
            record.add("url", url);
        }
        if (!sha256.empty()) {
            record.add("sha256", sha256);
        }
        // Members of another platform's library, which mean nothing here.
        record.add("atualizar_skia", "S").add("skia_url", url + ".dll");
        return test::Assinado(record);
    }

    TInstalador Novo() const { return test::InstaladorDeTeste(executavel_); }
    bool Existe(const std::string& prefixo) const {
        // new_ is checked through test::HaDownloadAoLado; any other prefix names a file beside the
        // executable in bin, such as old_quenbal.
        return prefixo == "new_" ? test::HaDownloadAoLado(executavel_)
                                 : fs::exists(dir_ / "bin" / (prefixo + "quenbal"));
    }
    // The running version is in place, with nothing beside it.
    void NadaMudou() const {
        EXPECT_EQ(ReadBinaryFile(executavel_), kAntigo);
        EXPECT_FALSE(Existe("new_"));
        EXPECT_FALSE(Existe("old_"));
        // The atualizar_skia members that every record carries must never bring a library next to
        // the executable.
        EXPECT_FALSE(fs::exists(dir_ / "bin" / "sk4d.dll"));
    }

    test::TempDir dir_;
    fs::path executavel_ = dir_ / "bin" / "quenbal";
    sandbox::SandboxServer server_;
};

// Every case names the result the installer must report while leaving the executable and its
// surroundings as they were.
TEST_F(Instalador, OnlyAVerifiedExecutableDownloadTakesThePlace) {
    struct Caso {
        const char* nome;
        std::function<json::Value()> registro;
        Resultado esperado;
    };
    const std::string outro = Sha256Hex("something else");
    const std::vector<Caso> casos = {
        {"404", [this] { return Registro(server_.baseUrl() + "/updates/9/quenbal", Sha256Hex(kNovo)); },
         Resultado::FalhaDownload},
        {"empty download", [this] { return Publicar(11, ""); }, Resultado::FalhaDownload},
        {"digest of other bytes", [this, outro] { return Publicar(12, kNovo, outro); },
         Resultado::DigestoDiferente},
        {"digest in upper case",
         [this] {
             // The digest stays correct, only its letters change case. The expected result shows
             // that the digest must be lower-case hex, or the record counts as invalid rather than
             // as a mismatch.
             std::string upper = Sha256Hex(kNovo);
             for (char& c : upper) {
                 c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
             }
             return Publicar(13, kNovo, upper);
         },
         Resultado::RegistroInvalido},
        {"no digest", [this] { return Registro(server_.baseUrl() + "/updates/14/quenbal", ""); },
         Resultado::RegistroInvalido},
        {"no address", [] { return Registro("", Sha256Hex(kNovo)); }, Resultado::RegistroInvalido},
        {"a script, not an executable", [this] { return Publicar(15, "#!/bin/sh\necho hi\n"); },
         Resultado::NaoExecutavel},
        {"an error page", [this] { return Publicar(16, "<html>Not Found</html>"); },
         Resultado::NaoExecutavel},
        {"unsigned",
         [this] {
             json::Value r = Publicar(17, kNovo);
             r.remove("assinatura");
             return r;
         },
         Resultado::RegistroInvalido},
        {"signed by another key",
         [this] {
             json::Value r = Publicar(18, kNovo);
             r.remove("assinatura");
             // The record is signed again over its remaining members, with another key as the case
             // name says, so it is well formed and must still be refused.
             r.add("assinatura", SignUpdateRecord(r, EncodeBase64Bytes(std::string(32, '\x42'))));
             return r;
         },
         Resultado::RegistroInvalido},
        {"signed for another version",
         [this] {
             json::Value r = Publicar(19, kNovo);
             r.remove("versao");
             // versao is set one past the next version, so the value served differs from the one
             // that was signed.
             r.add("versao", std::to_string(test::VersaoSeguinte() + 1));
             return r;
         },
         Resultado::RegistroInvalido},
        {"signed as not mandatory, served as mandatory",
         [this] {
             json::Value r = Publicar(21, kNovo);
             r.remove("obrigatoria");
             r.add("obrigatoria", "S");
             return r;
         },
         Resultado::RegistroInvalido},
        {"the running version again", [this] { return Publicar(22, kAntigo); }, Resultado::VersaoRecusada},
        {"a program for another machine",
         [this] {
             std::string outra = kNovo;
             // Changing that one byte keeps an ELF file, but one for another machine, which must
             // be refused as a version.
             outra[18] = static_cast<char>(outra[18] ^ 0x7F);  // e_machine
             return Publicar(23, outra);
         },
         Resultado::VersaoRecusada},
        {"an ELF file that does not run", [this] { return Publicar(24, test::kElfMagic + "x"); },
         Resultado::VersaoRecusada},
    };
    // Before each case, kNovo is written where the installer keeps its download, so a case passes
    // only if the installer fetches and checks afresh. Each Novo() is a new installer, and its own
    // Novo() gives that download path.
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // A leftover of an earlier run must not pass for the download either.
        WriteBinaryFile(Novo().Novo().toStdString(), kNovo);
        EXPECT_EQ(Novo().Instalar(caso.registro()), caso.esperado);
        NadaMudou();
    }
}

TEST_F(Instalador, AGoodDownloadReplacesTheExecutableAndKeepsTheRunningOne) {
    // old_quenbal starts with other bytes. A successful install overwrites it with the running
    // version, gives the new executable mode 0755 and leaves no download behind.
    WriteBinaryFile(dir_ / "bin" / "old_quenbal", "an older leftover");
    const json::Value registro = Publicar(20, kNovo);
    EXPECT_EQ(Novo().Instalar(registro), Resultado::Instalado);
    EXPECT_EQ(ReadBinaryFile(executavel_), kNovo);
    EXPECT_EQ(fs::status(executavel_).permissions() & fs::perms::mask, static_cast<fs::perms>(0755));
    EXPECT_EQ(ReadBinaryFile(dir_ / "bin" / "old_quenbal"), kAntigo);
    EXPECT_FALSE(Existe("new_"));
}

// The real "--version" run: a program of this machine that exits with an error (/bin/false) or
// answers another program's version is never swapped in.
TEST_F(Instalador, ADownloadMustRunAndSayItIsThePromisedVersion) {
    // Any program the system lacks is skipped. The installer is built with the plain constructor,
    // unlike Novo(), so the downloaded bytes are really run.
    for (const char* programa : {"/bin/false", "/bin/true", "/bin/echo"}) {
        SCOPED_TRACE(programa);
        if (!fs::exists(programa)) {
            continue;
        }
        TInstalador instalador(QString::fromStdString(executavel_.string()));
        EXPECT_EQ(instalador.Instalar(Publicar(50, ReadBinaryFile(programa))), Resultado::VersaoRecusada);
        NadaMudou();
    }
}

TEST_F(Instalador, RevertingPutsTheKeptVersionBack) {
    // Reverter moves old_quenbal back into place and removes it, so a second call finds nothing
    // kept, returns false and leaves the executable as it is.
    TInstalador instalador = Novo();
    ASSERT_EQ(instalador.Instalar(Publicar(60, kNovo)), Resultado::Instalado);
    EXPECT_EQ(ReadBinaryFile(executavel_), kNovo);
    EXPECT_TRUE(instalador.Reverter());
    EXPECT_EQ(ReadBinaryFile(executavel_), kAntigo);
    EXPECT_FALSE(Existe("old_"));
    EXPECT_FALSE(instalador.Reverter()) << "nothing kept any more";
    EXPECT_EQ(ReadBinaryFile(executavel_), kAntigo);
}

TEST_F(Instalador, AFailedSwapLeavesTheRunningVersionInPlace) {
    // Renaming goes through setRenomear. In the first case every rename fails. In the second,
    // renames work but old_quenbal is a folder with a file in it. Both end in FalhaTroca, with the
    // old bytes in place and no download left; a folder under the old_ name may remain only
    // because the case made it.
    const json::Value registro = Publicar(30, kNovo);
    struct Caso {
        const char* nome;
        std::function<void()> preparar;
        bool renomeia;
    };
    const std::vector<Caso> casos = {
        {"the rename fails", [] {}, false},
        // old_ cannot be replaced: a folder with something in it holds the name.
        {"old_ cannot be made", [this] { WriteBinaryFile(dir_ / "bin" / "old_quenbal" / "x", "x"); }, true},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        caso.preparar();
        TInstalador instalador = Novo();
        // The callback captures caso by reference, which holds because the installer lives only
        // within this iteration.
        instalador.setRenomear([&](const QString& de, const QString& para) {
            if (!caso.renomeia) {
                return false;
            }
            std::error_code ec;
            fs::rename(de.toStdString(), para.toStdString(), ec);
            return !ec;
        });
        EXPECT_EQ(instalador.Instalar(registro), Resultado::FalhaTroca);
        EXPECT_EQ(ReadBinaryFile(executavel_), kAntigo);
        EXPECT_FALSE(Existe("new_"));
        EXPECT_TRUE(!Existe("old_") || fs::is_directory(dir_ / "bin" / "old_quenbal"));
    }
}

TEST_F(Instalador, AFolderThatTakesNoFilesIsNotUpdatedInPlace) {
    // A writable bin passes. A missing folder fails. A share/quenbal folder beside bin's parent
    // makes the place count as installed. A read-only bin also fails, and there Instalar reports
    // FalhaDownload. Mode 0755 is restored before NadaMudou so that the checks, and the removal of
    // the temporary folder, can reach bin.
    EXPECT_TRUE(Novo().PastaGravavel());
    EXPECT_FALSE(
        TInstalador(QString::fromStdString((dir_ / "missing" / "quenbal").string())).PastaGravavel());
    // Beside the package's data folder: installed, even for the administrator who may write there.
    fs::create_directories(dir_ / "share" / "quenbal");
    EXPECT_FALSE(Novo().PastaGravavel());
    fs::remove_all(dir_ / "share");
    if (::geteuid() == 0) {
        GTEST_SKIP() << "the administrator writes into read-only folders";
    }
    fs::permissions(dir_ / "bin", static_cast<fs::perms>(0555));
    EXPECT_FALSE(Novo().PastaGravavel());
    EXPECT_EQ(Novo().Instalar(Publicar(40, kNovo)), Resultado::FalhaDownload);
    fs::permissions(dir_ / "bin", static_cast<fs::perms>(0755));
    NadaMudou();
}

}  // namespace
}  // namespace quenbal
