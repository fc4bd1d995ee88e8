// The self-update of the program's own executable. A published update is installed only when its
// download is an HTTP 2xx answer, not empty, has the SHA-256 the update record names and is an
// ELF executable. The download ("new_" + name, beside the executable) then takes the executable's
// place by one checked rename that replaces it atomically, after "old_" + name has been made to
// keep the running version (a hard link, or a copy). A failure leaves the running version in
// place; whatever went wrong, no "new_" file is left behind.
//
// Replacing a running executable is allowed on Linux: the running process keeps its image and the
// next start reads the new file.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <string>

#include "common/json.h"

namespace quenbal {

class TInstalador {
  public:
    enum class Resultado {
        Instalado,
        RegistroInvalido,  // the record names no download address or no digest
        FalhaDownload,     // no answer, an answer that is not 2xx, or an empty file
        DigestoDiferente,  // the file is not the one the record describes
        NaoExecutavel,     // the file is not an ELF executable
        FalhaTroca,        // a rename failed; the running version is back in place
    };

    // Downloads `url` into `destino`; answers the HTTP status, or 0 when no answer came.
    using TBaixar = std::function<long(const std::string& url, const QString& destino)>;
    using TRenomear = std::function<bool(const QString& de, const QString& para)>;

    // `executavel` empty: the running program's file.
    explicit TInstalador(QString executavel = {});

    // The file replaced (E), the download beside it (N) and the running version's copy (O).
    const QString& Executavel() const { return executavel_; }
    QString Novo() const;
    QString Antigo() const;

    // The default downloads through the HTTP client with the configuration database's time-outs;
    // tests and the rename failures of the tests replace these.
    void setBaixar(TBaixar value) { baixar_ = std::move(value); }
    void setRenomear(TRenomear value) { renomear_ = std::move(value); }

    // The record names an address and a SHA-256 digest (64 lower-case hexadecimal digits).
    static bool Instalavel(const json::Value& registro);
    // The executable's folder takes new files and has no package data folder beside it: false for a
    // program installed by a package manager, which is updated by it instead.
    bool PastaGravavel() const;

    // Downloads, checks and swaps the executable; blocks, so it runs on a background task. The
    // record's library members have no meaning on Linux and are ignored.
    Resultado Instalar(const json::Value& registro);

    // A line for standard error on what happened.
    static std::string Descricao(Resultado resultado);

  private:
    Resultado Baixar(const std::string& url);
    Resultado Conferir(const std::string& sha256) const;
    Resultado Trocar();
    bool GuardarAntigo() const;
    void RemoverNovo() const;

    QString executavel_;
    TBaixar baixar_;
    TRenomear renomear_;
};

}  // namespace quenbal
