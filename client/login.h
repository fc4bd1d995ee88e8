// Authentication with the platform: login (answered from a local cache while its token is valid),
// logout, token renewal. The token is what every later request carries.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "client/classes.h"
#include "client/communication.h"
#include "client/response_wrapper.h"
#include "client/responses.h"
#include "common/date_time.h"
#include "common/json.h"

namespace talvenor::api {

class ILogarParams {
  public:
    virtual ~ILogarParams() = default;
    virtual std::shared_ptr<ILogarParams> setSistemaIdpk(const std::string& value) = 0;
    virtual std::shared_ptr<ILogarParams> setEmail(const std::string& value) = 0;
    virtual std::string getEmail() const = 0;
    virtual std::shared_ptr<ILogarParams> setSenha(const std::string& value) = 0;
    virtual std::string getSenha() const = 0;
    // "sistema_idpk", "email", "senha", each only when non-empty, as strings.
    virtual quenbal::json::Value toJson() const = 0;
};
using ILogarParamsPtr = std::shared_ptr<ILogarParams>;

class TLogarParams : public ILogarParams, public std::enable_shared_from_this<TLogarParams> {
  public:
    static ILogarParamsPtr New() { return std::make_shared<TLogarParams>(); }
    std::shared_ptr<ILogarParams> setSistemaIdpk(const std::string& value) override;
    std::shared_ptr<ILogarParams> setEmail(const std::string& value) override;
    std::string getEmail() const override { return FEmail; }
    std::shared_ptr<ILogarParams> setSenha(const std::string& value) override;
    std::string getSenha() const override { return FSenha; }
    quenbal::json::Value toJson() const override;

  private:
    std::string FSistemaIdpk;
    std::string FEmail;
    std::string FSenha;
};

// What a new login in the middle of a session came to.
enum class TRelogin {
    Aceito,       // a token is in hand again
    Recusado,     // the platform refused the session's user and password, or none is held: the
                  // session is over until the user logs in again
    SemResposta,  // no answer, an HTTP error or an answer that is not the platform's: try later
};

// The login cache keeps the last successful login answer per environment and e-mail, so a second
// login with the same password while the token is valid needs no request. The password itself is
// never stored: "senha" holds a salted SHA-256 digest.
class TTalvenorLogin : public TTalvenorComponent {
  public:
    explicit TTalvenorLogin(std::shared_ptr<TApi> api);

    std::shared_ptr<IResponseLogar> Logar(const ILogarParamsPtr& params);
    std::shared_ptr<IResponseLogof> Logof();
    std::shared_ptr<IResponseRenovar> RenovarToken();
    // Drops the token and deletes the cache file when a token with an expiry is held; a refusal of a
    // request that carried another token (one already replaced by a new login) changes nothing.
    void LimparCache();
    // While it lives, the calling thread's request carries `token`.
    class TokenEnviado {
      public:
        explicit TokenEnviado(const std::string& token);
        ~TokenEnviado();
        TokenEnviado(const TokenEnviado&) = delete;
        TokenEnviado& operator=(const TokenEnviado&) = delete;
    };

    // ---- The session's way back from a refused token ----
    // The e-mail and password of the last accepted login stay in memory (never on disk) until Logof
    // or the next Logar, so that a token the platform refuses (a restart, a password changed on the
    // web, a rotation) is replaced by one new login without asking the user.
    //
    // Which login put the token in hand: a request remembers it when it is sent, so of several
    // tasks refused at once only the first logs in and the others just repeat with its token.
    std::uint64_t Geracao() const;
    // One login at the platform with the session's credentials (never from the cache), unless
    // another task's login already replaced the token of `geracaoRecusada`. A refusal, or no
    // password held, ends the session: OnSessaoExpirada is told once and later calls answer Recusado
    // without asking the platform, until a Logar is accepted.
    TRelogin Relogar(std::uint64_t geracaoRecusada);
    // One new login per streak of 401 answers: a 401 after a new login of the same streak is
    // returned as it is. Any other answer to a request that carried the token ends the streak.
    bool NovoLoginNaSequencia() const;
    void FimDaSequencia401();
    bool SessaoExpirada() const;
    // The session's credentials: for a charge that must go on checking on its own schedule.
    std::string SessaoEmail() const;
    std::string SessaoSenha() const;
    // Told, on the task that found it, when the session cannot be renewed; gets the session's e-mail.
    void SetOnSessaoExpirada(std::function<void(const std::string& email)> value);

    std::string Token() const;
    void SetToken(const std::string& value);
    quenbal::DateTime TokenExpiration() const;
    std::string Email() const;
    std::string Senha() const;
    TTalvenorAmbiente Ambiente() const;
    void SetAmbiente(TTalvenorAmbiente value);
    const std::shared_ptr<TApi>& Api() const { return FApi; }

    // The cache file of an e-mail in the current environment; nothing when the e-mail cannot name
    // a folder safely (separators, "." or ".."). The folder is named by CacheKey, so the e-mail as
    // typed and as the platform spells it find the same file.
    std::optional<std::filesystem::path> CacheFile(const std::string& email) const;
    // The e-mail trimmed and in lower case.
    static std::string CacheKey(const std::string& email);

    // Salted digest as stored in the cache ("sha256:<salt>:<digest>") and its check.
    static std::string DigestSenha(const std::string& senha);
    static bool SenhaConfere(const std::string& stored, const std::string& senha);

  private:
    void CarregarCache(const std::string& email, const std::string& senha);
    std::optional<quenbal::json::Value> LerCache(const std::string& email) const;
    void SalvarCache(const std::string& email, const std::string& senha, quenbal::json::Value answer);
    void ExcluirCache(const std::string& email);
    // Token and expiry from an answer's text; false when the text is not JSON.
    bool TakeToken(const std::string& answerText, quenbal::json::Value* parsed);

    void GuardarSessao(const std::string& email, const std::string& senha);
    void ExpirarSessao();
    // The server login of Logar, without the cache.
    std::shared_ptr<IResponseLogar> LogarServidor(const ILogarParamsPtr& params);

    mutable std::mutex FMutex;  // token, e-mail and password are read by every background task
    std::string FToken;
    quenbal::DateTime FTokenExpiration;
    std::string FEmail;
    std::string FSenha;
    TTalvenorAmbiente FAmbiente = TTalvenorAmbiente::amProducao;
    std::shared_ptr<TApi> FApi;
    // The session (see Relogar); guarded by FMutex.
    std::string FSessaoEmail;
    std::string FSessaoSenha;
    std::uint64_t FGeracao = 0;
    bool FRelogadoNaSequencia = false;
    bool FSessaoExpirada = false;
    std::function<void(const std::string&)> FOnSessaoExpirada;
    std::mutex FRelogarMutex;  // one new login at a time
};

}  // namespace talvenor::api
