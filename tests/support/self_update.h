// What the self-update tests share: stand-in executables (only their first bytes make them ELF
// files) and the seams that keep an install away from the test program itself: the installer aimed
// at a stand-in in the test's folder, and restarts recorded instead of run.
#pragma once

#include <QString>
#include <QStringList>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "app/atualizador.h"
#include "app/reinicio.h"
#include "common/json_helpers.h"

namespace quenbal::test {

inline const std::string kElfMagic(
    "\x7F"
    "ELF",
    4);
inline const std::string kVersaoEmExecucao = kElfMagic + " running version";
inline const std::string kVersaoPublicada = kElfMagic + " published version";

// For its life: every install replaces `executavel` (written with the running version's bytes),
// and every restart is only recorded.
class SelfUpdateSeams {
  public:
    explicit SelfUpdateSeams(const std::filesystem::path& executavel) {
        WriteBinaryFile(executavel, kVersaoEmExecucao);
        std::filesystem::permissions(executavel, static_cast<std::filesystem::perms>(0700));
        const QString path = QString::fromStdString(executavel.string());
        TAtualizador::SetFabrica([path] { return TInstalador(path); });
        SetReiniciador([this](const QString& programa, const QStringList& argumentos) {
            reinicios.emplace_back(programa, argumentos);
            return true;
        });
    }
    ~SelfUpdateSeams() {
        TAtualizador::SetFabrica({});
        SetReiniciador({});
    }
    SelfUpdateSeams(const SelfUpdateSeams&) = delete;
    SelfUpdateSeams& operator=(const SelfUpdateSeams&) = delete;

    std::vector<std::pair<QString, QStringList>> reinicios;  // program and arguments, in order
};

}  // namespace quenbal::test
