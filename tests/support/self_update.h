// What the self-update tests share: stand-in executables (the running test program's ELF header
// and a line of text, so they are files for this machine but not runnable) and the seams that keep
// an install away from the test program itself: the installer aimed at a stand-in in the test's
// folder, asking the stand-in's version of a table instead of running it, and restarts recorded
// instead of run (each confirming its start unless told otherwise).
#pragma once

#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "app/atualizador.h"
#include "app/reinicio.h"
#include "common/device.h"
#include "common/json_helpers.h"
#include "common/update_signature.h"
#include "sandbox/sandbox_server.h"

namespace quenbal::test {

// The first bytes of the running program: the header of an ELF executable for this machine.
inline std::string ElfHeaderOfThisProgram() {
    return ReadBinaryFile("/proc/self/exe").substr(0, 64);
}
inline const std::string kElfMagic = ElfHeaderOfThisProgram();
inline const std::string kVersaoEmExecucao = kElfMagic + " running version";
inline const std::string kVersaoPublicada = kElfMagic + " published version";

// The version number the published stand-in promises and reports: one past the running one.
inline std::int32_t VersaoSeguinte() {
    return AppVersionNumber() + 1;
}
// What a stand-in answers to "--version": the published one the next version, the running one
// the running version, anything else nothing (it does not run).
inline std::string SondarStandIn(const QString& programa) {
    const std::string bytes = ReadBinaryFile(programa.toStdString());
    if (bytes == kVersaoPublicada) {
        return "quenbal " + std::to_string(VersaoSeguinte());  // its digits make the number
    }
    if (bytes == kVersaoEmExecucao) {
        return "quenbal " + GetExeVersionData().ProductVersion;
    }
    return {};
}

// `record` promising `versao` (the next one by default), signed as the sandbox signs it.
inline json::Value Assinado(json::Value record, std::int32_t versao = VersaoSeguinte()) {
    return sandbox::SignedUpdateRecord(std::move(record), versao);
}

// A download of an update, whatever the process that made it (the name ends in its number).
inline bool HaDownloadAoLado(const std::filesystem::path& executavel) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(executavel.parent_path(), ec)) {
        if (entry.path().filename().string().starts_with("new_" + executavel.filename().string())) {
            return true;
        }
    }
    return false;
}

inline TInstalador InstaladorDeTeste(const std::filesystem::path& executavel) {
    TInstalador instalador(QString::fromStdString(executavel.string()));
    instalador.setSondar(SondarStandIn);
    return instalador;
}

// For its life: every install replaces `executavel` (written with the running version's bytes),
// and every restart is only recorded.
class SelfUpdateSeams {
  public:
    explicit SelfUpdateSeams(const std::filesystem::path& executavel) {
        WriteBinaryFile(executavel, kVersaoEmExecucao);
        std::filesystem::permissions(executavel, static_cast<std::filesystem::perms>(0700));
        TAtualizador::SetFabrica([executavel] { return InstaladorDeTeste(executavel); });
        SetReiniciador(
            [this](const QString& programa, const QStringList& argumentos, const QString& marcador) {
                reinicios.emplace_back(programa, argumentos);
                if (confirma) {
                    WriteBinaryFile(marcador.toStdString(), "started");
                }
                return kProcessoSemNumero;
            });
    }
    ~SelfUpdateSeams() {
        TAtualizador::SetFabrica({});
        SetReiniciador({});
    }
    SelfUpdateSeams(const SelfUpdateSeams&) = delete;
    SelfUpdateSeams& operator=(const SelfUpdateSeams&) = delete;

    std::vector<std::pair<QString, QStringList>> reinicios;  // program and arguments, in order
    bool confirma = true;  // false: the started version never confirms (it died at start)
};

}  // namespace quenbal::test
