// Authentication with the platform: login (answered from a local cache while its token is valid),
// logout, token renewal. The token is what every later request carries.
#pragma once

#include <filesystem>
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

// The login cache keeps the last successful login answer per environment and e-mail, so a second
// login with the same password while the token is valid needs no request. The password itself is
// never stored: "senha" holds a salted SHA-256 digest.
class TTalvenorLogin : public TTalvenorComponent {
  public:
    explicit TTalvenorLogin(std::shared_ptr<TApi> api);

    std::shared_ptr<IResponseLogar> Logar(const ILogarParamsPtr& params);
    std::shared_ptr<IResponseLogof> Logof();
    std::shared_ptr<IResponseRenovar> RenovarToken();
    // Drops the token and deletes the cache file when a token with an expiry is held.
    void LimparCache();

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

    mutable std::mutex FMutex;  // token, e-mail and password are read by every background task
    std::string FToken;
    quenbal::DateTime FTokenExpiration;
    std::string FEmail;
    std::string FSenha;
    TTalvenorAmbiente FAmbiente = TTalvenorAmbiente::amProducao;
    std::shared_ptr<TApi> FApi;
};

}  // namespace talvenor::api
