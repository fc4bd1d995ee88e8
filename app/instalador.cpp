/*
 * Replaces the running executable with an update from a signed record. The record must name an
 * address, a 64-character lowercase SHA-256 and a positive promised version, and its signature
 * must verify. The download lands beside the executable in a file named for this process. It must
 * match the digest, start with the ELF magic, share the running program's ELF class, byte order
 * and machine, and answer --version with exactly the promised number, which must be newer than the
 * one running. The swap keeps the running file as "old_" (a hard link, or a copy), flushes to disk
 * and renames the new file over the executable. Download, rename and version probe are held as
 * replaceable functions that default to the helpers here.
 */
#include "app/instalador.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "client/communication.h"
#include "common/device.h"
#include "common/digest.h"
#include "common/folders.h"
#include "common/formatting.h"
#include "common/json_helpers.h"
#include "common/log.h"
#include "common/update_signature.h"

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace quenbal {

namespace fs = std::filesystem;

namespace {

// Passed as both timeouts the resource client takes.
constexpr int kTempoDownloadMs = 60000;
constexpr int kTempoVersaoMs = 10000;  // "--version" answers before any window or network
// The four bytes every ELF file begins with.
constexpr char kElf[] = {0x7F, 'E', 'L', 'F'};
constexpr std::string_view kPrefixoVersao = "quenbal ";
// The ELF header's class and byte order, and its machine: what a program for another machine
// differs in.
constexpr std::pair<int, int> kCamposMaquina[] = {{4, 2}, {18, 2}};
constexpr int kCabecalhoElf = 20;

fs::path Caminho(const QString& file) {
    return fs::path(file.toStdString());
}

// Returns the HTTP status, or 0 when there is no answer or the client throws; Baixar treats 0 as a
// failed download.
long BaixarPorHttp(const std::string& url, const QString& destino) {
    using namespace talvenor::api;
    try {
        const std::shared_ptr<TApi> api =
            TApi::New(TApiVariant::Resource, "", kTempoDownloadMs, kTempoDownloadMs);
        api->SetSecureProtocols(TLS12);
        const IResponsePtr answer = api->DownloadFile(url, Caminho(destino));
        return answer && answer->GetResponse() != nullptr ? answer->GetResponse()->StatusCode : 0;
    } catch (const std::exception& error) {
        log::Warning(std::string("update download failed: ") + error.what());
        return 0;
    }
}

// Returns the trimmed first line of standard output, e.g. "quenbal X\nmore" gives "quenbal X". A
// process that does not start, times out (it is then killed), crashes or exits non-zero yields an
// empty text. With no newline, left(-1) keeps the whole output.
std::string SondarVersao(const QString& programa) {
    QProcess processo;
    processo.setProcessChannelMode(QProcess::SeparateChannels);
    processo.start(programa, {QStringLiteral("--version")});
    if (!processo.waitForStarted(kTempoVersaoMs)) {
        return {};
    }
    if (!processo.waitForFinished(kTempoVersaoMs)) {
        processo.kill();
        processo.waitForFinished(kTempoVersaoMs);
        log::Warning("the downloaded update did not answer --version in time");
        return {};
    }
    if (processo.exitStatus() != QProcess::NormalExit || processo.exitCode() != 0) {
        return {};
    }
    const QByteArray saida = processo.readAllStandardOutput();
    return saida.left(saida.indexOf('\n')).trimmed().toStdString();
}

// An unreadable file gives an empty array, and a short one gives fewer than 20 bytes; MesmaMaquina
// refuses either.
QByteArray CabecalhoElf(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.read(kCabecalhoElf) : QByteArray();
}

// Only the listed fields must match; the rest of the header may differ.
bool MesmaMaquina(const QString& novo, const QString& emExecucao) {
    const QByteArray a = CabecalhoElf(novo);
    const QByteArray b = CabecalhoElf(emExecucao);
    if (a.size() < kCabecalhoElf || b.size() < kCabecalhoElf) {
        return false;
    }
    for (const auto& [inicio, tamanho] : kCamposMaquina) {
        if (a.mid(inicio, tamanho) != b.mid(inicio, tamanho)) {
            return false;
        }
    }
    return true;
}

// Flushes a file's or a folder's entries to disk, so a rename that follows survives a power cut.
bool Sincronizar(const QString& caminho, bool pasta) {
#ifndef _WIN32
    const int fd = ::open(caminho.toLocal8Bit().constData(), pasta ? (O_RDONLY | O_DIRECTORY) : O_RDONLY);
    if (fd < 0) {
        return false;
    }
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
#else
    return true;
#endif
}

// fs::rename replaces an existing target, which Trocar relies on. Failures are logged and reported
// as false.
bool RenomearArquivo(const QString& de, const QString& para) {
    std::error_code ec;
    fs::rename(Caminho(de), Caminho(para), ec);
    if (ec) {
        log::Warning("cannot rename " + de.toStdString() + " to " + para.toStdString() + ": " + ec.message());
    }
    return !ec;
}

// Exactly 64 lowercase hex characters: an uppercase digest, or one with 63 characters, is refused.
bool DigestoValido(const std::string& text) {
    if (text.size() != 64) {
        return false;
    }
    for (const char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    return true;
}

// "/opt/q/quenbal" with "new_" gives "/opt/q/new_quenbal".
QString AoLado(const QString& executavel, const QString& prefixo) {
    const QFileInfo info(executavel);
    return info.dir().filePath(prefixo + info.fileName());
}

}  // namespace

// An empty path means the running program's own file.
TInstalador::TInstalador(QString executavel)
    : executavel_(executavel.isEmpty() ? QCoreApplication::applicationFilePath() : std::move(executavel)),
      baixar_(BaixarPorHttp),
      renomear_(RenomearArquivo),
      sondar_(SondarVersao) {}

// With process id 4242: "/opt/q/new_quenbal.4242", so each process has its own download file.
QString TInstalador::Novo() const {
    return AoLado(executavel_, QStringLiteral("new_")) + '.' +
           QString::number(QCoreApplication::applicationPid());
}

QString TInstalador::Marcador() const {
    return AoLado(executavel_, QStringLiteral("started_")) + '.' +
           QString::number(QCoreApplication::applicationPid());
}

// Unlike Novo and Marcador, this name carries no process id, so there is one kept version per
// folder.
QString TInstalador::Antigo() const {
    return AoLado(executavel_, QStringLiteral("old_"));
}

bool TInstalador::Instalavel(const json::Value& registro) {
    return registro.isObject() && !JsonGetString(&registro, "url").empty() &&
           DigestoValido(JsonGetString(&registro, "sha256")) && VersaoPrometida(registro) > 0 &&
           UpdateRecordSigned(registro, TrustedUpdateKeys());
}

// A missing, non-numeric, zero or negative "versao" gives 0, which Instalavel refuses.
std::int32_t TInstalador::VersaoPrometida(const json::Value& registro) {
    const std::optional<std::int32_t> versao = ParseInt32(JsonGetString(&registro, "versao"));
    return versao && *versao > 0 ? *versao : 0;
}

// Write and search permission on the folder are what creating and renaming entries in it need.
bool TInstalador::PastaGravavel() const {
    const QString pasta = QFileInfo(executavel_).absolutePath();
    // A packaged program belongs to the package manager even when its folder takes new files (root).
    if (ProgramFolderFactsFor(pasta.toStdString()).installedLayout) {
        return false;
    }
#ifndef _WIN32
    return ::access(pasta.toLocal8Bit().constData(), W_OK | X_OK) == 0;
#else
    return QFileInfo(pasta).isWritable();
#endif
}

// The folder is checked before the record. An empty text means nothing stands in the way.
std::string TInstalador::Impedimento(const json::Value& registro) const {
    if (!PastaGravavel()) {
        return "its folder " + QFileInfo(executavel_).absolutePath().toStdString() +
               " belongs to the package manager or takes no new files";
    }
    if (!Instalavel(registro)) {
        return Descricao(Resultado::RegistroInvalido);
    }
    return {};
}

// Each step runs only while the result is still Instalado. After a successful swap the new file
// has already been renamed away, so the final RemoverNovo finds nothing; its error is ignored.
TInstalador::Resultado TInstalador::Instalar(const json::Value& registro) {
    if (!Instalavel(registro)) {
        RemoverNovo();  // a download an earlier run left behind is not this update's either
        return Resultado::RegistroInvalido;
    }
    Resultado resultado = Baixar(JsonGetString(&registro, "url"));
    if (resultado == Resultado::Instalado) {
        resultado = Conferir(JsonGetString(&registro, "sha256"));
    }
    if (resultado == Resultado::Instalado) {
        resultado = ConferirPrograma(VersaoPrometida(registro));
    }
    if (resultado == Resultado::Instalado) {
        resultado = Trocar();
    }
    RemoverNovo();
    return resultado;
}

// A missing download function counts as status 0. A status outside 200–299, a missing file or an
// empty file all give FalhaDownload.
TInstalador::Resultado TInstalador::Baixar(const std::string& url) {
    RemoverNovo();  // a leftover of an earlier run must never pass for this download
    const long status = baixar_ ? baixar_(url, Novo()) : 0;
    const QFileInfo novo(Novo());
    if (status < 200 || status > 299 || !novo.isFile() || novo.size() == 0) {
        return Resultado::FalhaDownload;
    }
    return Resultado::Instalado;
}

// The whole file is read into memory. The digest is compared in constant time before the ELF magic
// is looked at. The mode is then set to 0755; failing that gives FalhaTroca.
TInstalador::Resultado TInstalador::Conferir(const std::string& sha256) const {
    QFile file(Novo());
    if (!file.open(QIODevice::ReadOnly)) {
        return Resultado::FalhaDownload;
    }
    const QByteArray bytes = file.readAll();
    if (!ConstantTimeEquals(Sha256Hex(std::string_view(bytes.constData(), bytes.size())), sha256)) {
        return Resultado::DigestoDiferente;
    }
    if (bytes.size() < 4 || !std::equal(std::begin(kElf), std::end(kElf), bytes.constData())) {
        return Resultado::NaoExecutavel;
    }
    std::error_code ec;
    fs::permissions(Caminho(Novo()), static_cast<fs::perms>(0755), fs::perm_options::replace, ec);
    return ec ? Resultado::FalhaTroca : Resultado::Instalado;
}

// The machine check compares against the running process's file. For the version, with 205
// promised and 204 running, only an answer whose number reads 205 passes; 206 or 204 is refused.
TInstalador::Resultado TInstalador::ConferirPrograma(std::int32_t prometida) const {
    if (!MesmaMaquina(Novo(), QCoreApplication::applicationFilePath())) {
        log::Warning("the downloaded update is not a program for this machine");
        return Resultado::VersaoRecusada;
    }
    const std::string resposta = sondar_ ? sondar_(Novo()) : std::string();
    const std::int32_t numero =
        resposta.starts_with(kPrefixoVersao)
            ? VersionNumberFromText(std::string_view(resposta).substr(kPrefixoVersao.size()))
            : 0;
    // A version that is not the promised one, or not newer, would be found again at every start.
    if (numero != prometida || numero <= AppVersionNumber()) {
        log::Warning("the downloaded update answers \"" + resposta + "\" to --version; version number " +
                     std::to_string(prometida) + " was promised and " + std::to_string(AppVersionNumber()) +
                     " runs");
        return Resultado::VersaoRecusada;
    }
    return Resultado::Instalado;
}

// Both the new file and its folder must flush, or Trocar gives up before renaming anything.
bool TInstalador::Gravar() const {
    if (!Sincronizar(Novo(), false) || !Sincronizar(QFileInfo(executavel_).absolutePath(), true)) {
        log::Warning("cannot flush " + Novo().toStdString() + " to disk");
        return false;
    }
    return true;
}

// Fails when there is no kept version or the rename back is refused. On success the folder is
// flushed.
bool TInstalador::Reverter() {
    if (!QFileInfo::exists(Antigo()) || !renomear_(Antigo(), executavel_)) {
        log::Error("cannot put the previous version back in " + executavel_.toStdString());
        return false;
    }
    Sincronizar(QFileInfo(executavel_).absolutePath(), true);
    return true;
}

// A stale "old_" is removed first and must really be gone. Any failure after the running file has
// been kept removes "old_" again, leaving the executable as it was.
TInstalador::Resultado TInstalador::Trocar() {
    std::error_code ec;
    fs::remove(Caminho(Antigo()), ec);
    if (ec || QFileInfo::exists(Antigo())) {
        log::Warning("cannot remove " + Antigo().toStdString() + ": " + ec.message());
        return Resultado::FalhaTroca;
    }
    if (!GuardarAntigo() || !Gravar()) {
        fs::remove(Caminho(Antigo()), ec);
        return Resultado::FalhaTroca;
    }
    // One rename that replaces the file in place: at every moment the executable's name holds one
    // whole version, the running one or the new one, whatever stops this process in between.
    if (renomear_(Novo(), executavel_)) {
        Sincronizar(QFileInfo(executavel_).absolutePath(), true);
        return Resultado::Instalado;
    }
    fs::remove(Caminho(Antigo()), ec);  // the running version never left its place
    return Resultado::FalhaTroca;
}

// A hard link costs no space and shares the running file's contents; the copy is tried only when
// linking fails. A partial "old_" is removed on failure.
bool TInstalador::GuardarAntigo() const {
    std::error_code ec;
    fs::create_hard_link(Caminho(executavel_), Caminho(Antigo()), ec);
    if (ec) {
        // A file system without hard links gets a copy.
        ec.clear();
        fs::copy_file(Caminho(executavel_), Caminho(Antigo()), ec);
    }
    if (ec) {
        log::Warning("cannot keep the running version as " + Antigo().toStdString() + ": " + ec.message());
        fs::remove(Caminho(Antigo()), ec);
        return false;
    }
    return true;
}

// A missing file is not an error here.
void TInstalador::RemoverNovo() const {
    std::error_code ec;
    fs::remove(Caminho(Novo()), ec);
}

std::string TInstalador::Descricao(Resultado resultado) {
    switch (resultado) {
        case Resultado::Instalado:
            return "the update is installed";
        case Resultado::RegistroInvalido:
            return "the update record names no download address, SHA-256 digest or version, or its signature "
                   "does not verify";
        case Resultado::FalhaDownload:
            return "the update could not be downloaded";
        case Resultado::DigestoDiferente:
            return "the downloaded update does not have the published SHA-256 digest";
        case Resultado::NaoExecutavel:
            return "the downloaded update is not an executable";
        case Resultado::VersaoRecusada:
            return "the downloaded update does not run here as the promised newer version";
        case Resultado::NaoIniciou:
            return "the new version did not confirm its start; the previous version is back in place";
        case Resultado::FalhaTroca:
            return "the downloaded update could not take the executable's place";
    }
    // Reached only by a value outside the listed results; it yields an empty text.
    return {};
}

}  // namespace quenbal
