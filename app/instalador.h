// The self-update of the program's own executable. A published update is installed only when its
// download is an HTTP 2xx answer, not empty, has the SHA-256 the update record names, is an ELF
// executable for this machine, and answers "--version" within a time limit with the version the
// record promises, newer than the running one. The download ("new_" + name + "." + this process's
// number, beside the executable, so two runs in one folder never share it) is flushed to disk and
// then takes the executable's place by one checked rename that replaces it atomically, after
// "old_" + name has been made to keep the running version (a hard link, or a copy). A failure
// leaves the running version in place; whatever went wrong, no download is left behind. A new
// version that then does not start is undone by `Reverter`.
//
// Replacing a running executable is allowed on Linux: the running process keeps its image and the
// next start reads the new file.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <string>

#include "common/json.h"

namespace quenbal {

class TInstalador {
  public:
    enum class Resultado {
        Instalado,
        RegistroInvalido,  // no download address, digest or version, or an unverified signature
        FalhaDownload,     // no answer, an answer that is not 2xx, or an empty file
        DigestoDiferente,  // the file is not the one the record describes
        NaoExecutavel,     // the file is not an ELF executable
        VersaoRecusada,    // it does not run here, or does not say it is the promised newer version
        FalhaTroca,        // a rename failed; the running version is back in place
        NaoIniciou,        // in place, it did not confirm its start: the previous version is back
    };

    // Downloads `url` into `destino`; answers the HTTP status, or 0 when no answer came.
    using TBaixar = std::function<long(const std::string& url, const QString& destino)>;
    using TRenomear = std::function<bool(const QString& de, const QString& para)>;
    // Runs `programa --version` under a time limit; answers its first line, empty when it failed.
    using TSondar = std::function<std::string(const QString& programa)>;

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
    void setSondar(TSondar value) { sondar_ = std::move(value); }

    // The file the started new version writes once it is up.
    QString Marcador() const;
    // Puts the kept running version ("old_") back in the executable's place.
    bool Reverter();

    // The record names an address, a SHA-256 digest (64 lower-case hexadecimal digits) and the
    // version number it promises, and its signature verifies against a key this process trusts.
    static bool Instalavel(const json::Value& registro);
    // The version number the record promises (the update check writes it from the record's
    // place); 0 when it names none.
    static std::int32_t VersaoPrometida(const json::Value& registro);
    // The executable's folder takes new files and has no package data folder beside it: false for a
    // program installed by a package manager, which is updated by it instead.
    bool PastaGravavel() const;
    // Why `registro` cannot be installed here (the folder, or the record); empty when it can.
    std::string Impedimento(const json::Value& registro) const;

    // Downloads, checks and swaps the executable; blocks, so it runs on a background task. The
    // record's library members have no meaning on Linux and are ignored.
    Resultado Instalar(const json::Value& registro);

    // A line for standard error on what happened.
    static std::string Descricao(Resultado resultado);

  private:
    Resultado Baixar(const std::string& url);
    Resultado Conferir(const std::string& sha256) const;
    Resultado ConferirPrograma(std::int32_t prometida) const;
    bool Gravar() const;
    Resultado Trocar();
    bool GuardarAntigo() const;
    void RemoverNovo() const;

    QString executavel_;
    TBaixar baixar_;
    TRenomear renomear_;
    TSondar sondar_;
};

}  // namespace quenbal
