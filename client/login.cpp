/*
 * Keeps the platform session. Logar answers from a per-e-mail cache file when its stored digest
 * matches the password and the cached token is still valid. Otherwise it posts to the login
 * endpoint, takes token and expiry from the answer and merges the answer into the cache. Token,
 * credential and session fields sit behind FMutex, because background tasks read them. A refused
 * token leads to Relogar, which, serialised by FRelogarMutex, logs in once with the session
 * credentials held in memory and bumps FGeracao so other refused tasks reuse the new token, or
 * else ends the session and notifies OnSessaoExpirada once.
 */
#include "client/login.h"

#include <system_error>

#include "common/clock.h"
#include "common/digest.h"
#include "common/folders.h"
#include "common/json_helpers.h"
#include "common/text.h"

namespace talvenor::api {

using quenbal::json::Value;
namespace fs = std::filesystem;

namespace {
constexpr const char* kMensagemEmail = "Para efetuar o login, você precisa informar sua conta de email.";
constexpr const char* kMensagemRenovar = "Desculpe, você não pode renovar seu login pois ele expirou.";
constexpr const char* kDigestScheme = "sha256";

// A missing or unparsable "token_exp" gives a null DateTime, which Before then treats as expired.
quenbal::DateTime ReadExpiry(const Value* answer) {
    return quenbal::ParseDateTimeBr(quenbal::JsonGetString(answer, "token_exp"))
        .value_or(quenbal::DateTime());
}

// False for a null expiry, so a token without a readable expiry never counts as valid.
bool Before(const quenbal::DateTime& expiry) {
    return !expiry.isNull() && quenbal::Clock::localNow() < expiry;
}

// A login answer the platform gave as a refusal: its JSON with a "status" other than "sucesso",
// under an HTTP status below 500. Anything else (no answer, a server error, a proxy's page) says
// nothing about the user and password.
TRelogin Classificar(const std::shared_ptr<IResponseLogar>& answer, bool comToken) {
    if (!answer) {
        return TRelogin::SemResposta;
    }
    // comToken is required because TakeToken fills FToken from the answer; a "sucesso" without a
    // token goes on to the checks below.
    if (answer->Obj().Status == "sucesso" && comToken) {
        return TRelogin::Aceito;
    }
    const THttpResponse* http = answer->GetResponse();
    const auto parsed = quenbal::json::Parse(answer->GetResponseData());
    // E.g. a 502 or an HTML page gives SemResposta, while a 401 whose JSON holds a "status" gives
    // Recusado.
    if ((http != nullptr && http->StatusCode >= 500) || !parsed || !parsed->isObject() ||
        !parsed->find("status")) {
        return TRelogin::SemResposta;
    }
    return TRelogin::Recusado;
}
}  // namespace

// ---- TLogarParams ----

std::shared_ptr<ILogarParams> TLogarParams::setSistemaIdpk(const std::string& value) {
    FSistemaIdpk = value;
    // Returning shared_from_this lets the setters chain, as Relogar does; this needs the object to
    // be owned by a shared_ptr, which New provides.
    return shared_from_this();
}

std::shared_ptr<ILogarParams> TLogarParams::setEmail(const std::string& value) {
    FEmail = value;
    return shared_from_this();
}

std::shared_ptr<ILogarParams> TLogarParams::setSenha(const std::string& value) {
    FSenha = value;
    return shared_from_this();
}

Value TLogarParams::toJson() const {
    Value out = Value::Object();
    // Empty fields are left out of the body rather than sent as empty strings.
    if (!FSistemaIdpk.empty()) {
        out.add("sistema_idpk", FSistemaIdpk);
    }
    if (!FEmail.empty()) {
        out.add("email", FEmail);
    }
    if (!FSenha.empty()) {
        out.add("senha", FSenha);
    }
    return out;
}

// ---- TTalvenorLogin ----

TTalvenorLogin::TTalvenorLogin(std::shared_ptr<TApi> api) : FApi(std::move(api)) {}

std::string TTalvenorLogin::Token() const {
    std::lock_guard lock(FMutex);
    return FToken;
}

void TTalvenorLogin::SetToken(const std::string& value) {
    std::lock_guard lock(FMutex);
    FToken = value;
}

quenbal::DateTime TTalvenorLogin::TokenExpiration() const {
    std::lock_guard lock(FMutex);
    return FTokenExpiration;
}

std::string TTalvenorLogin::Email() const {
    std::lock_guard lock(FMutex);
    return FEmail;
}

std::string TTalvenorLogin::Senha() const {
    std::lock_guard lock(FMutex);
    return FSenha;
}

TTalvenorAmbiente TTalvenorLogin::Ambiente() const {
    std::lock_guard lock(FMutex);
    return FAmbiente;
}

void TTalvenorLogin::SetAmbiente(TTalvenorAmbiente value) {
    std::lock_guard lock(FMutex);
    FAmbiente = value;
}

std::string TTalvenorLogin::DigestSenha(const std::string& senha) {
    // A fresh random salt on every call means the same password gives different stored values; the
    // digest covers the salt followed by the password.
    const std::string salt = quenbal::RandomHex(16);
    return std::string(kDigestScheme) + ":" + salt + ":" + quenbal::Sha256Hex(salt + senha);
}

bool TTalvenorLogin::SenhaConfere(const std::string& stored, const std::string& senha) {
    const std::size_t first = stored.find(':');
    // Splits "scheme:salt:digest" at the first two colons. With no first colon the search starts
    // at npos and also gives npos, so the check below rejects it.
    const std::size_t second = stored.find(':', first == std::string::npos ? first : first + 1);
    if (first == std::string::npos || second == std::string::npos ||
        stored.substr(0, first) != kDigestScheme) {
        return false;  // an old or foreign value: log in at the server
    }
    const std::string salt = stored.substr(first + 1, second - first - 1);
    // The comparison time does not depend on where the strings differ; e.g. for stored
    // "sha256:ab12:<hex>", "ab12" + senha is hashed and compared with <hex>.
    return quenbal::ConstantTimeEquals(stored.substr(second + 1), quenbal::Sha256Hex(salt + senha));
}

std::string TTalvenorLogin::CacheKey(const std::string& email) {
    return quenbal::ToLowerAscii(quenbal::Trim(email));
}

std::optional<fs::path> TTalvenorLogin::CacheFile(const std::string& email) const {
    const std::string key = CacheKey(email);
    // The key becomes a folder name, so one that is empty, "." or "..", or that holds a separator
    // or NUL is refused, which keeps the file under the SDK data folder.
    if (key.empty() || key == "." || key == ".." || key.find_first_of("/\\") != std::string::npos ||
        key.find('\0') != std::string::npos) {
        return std::nullopt;
    }
    // Sandbox and production keep separate files in the same folder, so a token from one
    // environment is never offered in the other.
    const char* name = Ambiente() == TTalvenorAmbiente::amSandbox ? "S_login.json" : "P_login.json";
    return quenbal::SdkDataFolder() / key / name;
}

std::optional<Value> TTalvenorLogin::LerCache(const std::string& email) const {
    if (quenbal::IsBlank(email)) {
        return std::nullopt;
    }
    const auto file = CacheFile(email);
    if (!file) {
        return std::nullopt;
    }
    std::string text;
    try {
        // A read failure is treated as no cache, and Logar then goes to the server.
        text = quenbal::ReadTextFile(*file);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (quenbal::IsBlank(text)) {
        return std::nullopt;
    }
    auto parsed = quenbal::json::Parse(text);
    if (!parsed || !parsed->isObject()) {
        return std::nullopt;  // an unreadable cache counts as absent
    }
    return parsed;
}

void TTalvenorLogin::CarregarCache(const std::string& email, const std::string& senha) {
    // An empty password could never match a digest, so no file is read.
    if (email.empty() || senha.empty()) {
        return;
    }
    const auto cached = LerCache(email);
    // The cache is used only when the stored digest matches this password; a value without the
    // "sha256" scheme fails SenhaConfere.
    if (!cached || !SenhaConfere(quenbal::JsonGetString(&*cached, "senha"), senha)) {
        return;
    }
    const quenbal::DateTime expiry = ReadExpiry(&*cached);
    if (!Before(expiry)) {
        std::error_code ec;
        // An expired file is deleted. CacheFile cannot be empty here, because LerCache already
        // found the file through it.
        fs::remove(*CacheFile(email), ec);
    }
    std::lock_guard lock(FMutex);
    // The token in memory comes only from a still-valid cache; otherwise it is cleared.
    if (Before(expiry)) {
        FTokenExpiration = expiry;
        FToken = quenbal::JsonGetString(&*cached, "token");
        // The session in hand now belongs to this file: a later renewal writes back here, under the
        // password that unlocked it.
        FEmail = quenbal::JsonGetString(&*cached, "usu_email");
        if (quenbal::IsBlank(FEmail)) {
            FEmail = email;
        }
        FSenha = senha;
    } else {
        FTokenExpiration = {};
        FToken.clear();
    }
}

void TTalvenorLogin::SalvarCache(const std::string& email, const std::string& senha, Value answer) {
    const auto file = CacheFile(email);
    if (email.empty() || !answer.isObject() || !file) {
        return;
    }
    // A file is only ever written for the e-mail it belongs to: an answer that names another user
    // never lands in this one.
    const std::string answerEmail = quenbal::JsonGetString(&answer, "usu_email");
    if (!quenbal::IsBlank(answerEmail) && CacheKey(answerEmail) != CacheKey(email)) {
        return;
    }
    auto stored = LerCache(email);
    // With a password, the answer gets a fresh digest. Without one, it may only update an existing
    // file, which keeps its digest.
    if (!senha.empty()) {
        quenbal::JsonSetString(&answer, "senha", DigestSenha(senha));
    } else if (!stored) {
        return;  // nothing could ever unlock a file without a password digest
    } else {
        answer.remove("senha");  // keep the digest already stored
    }
    Value content = std::move(answer);
    if (stored) {
        // Member by member: what the new answer has replaces what was stored; the rest stays.
        for (const quenbal::json::Member& member : content.members()) {
            if (Value* existing = stored->find(member.name)) {
                *existing = member.value;
            } else {
                stored->add(member.name, member.value);
            }
        }
        content = std::move(*stored);
    }
    // The content holds the token and the digest, hence the owner-only file.
    quenbal::WriteOwnerOnlyFile(*file, quenbal::json::WriteCompact(content));
}

void TTalvenorLogin::ExcluirCache(const std::string& email) {
    if (email.empty()) {
        return;
    }
    if (const auto file = CacheFile(email)) {
        std::error_code ec;
        fs::remove(*file, ec);
    }
    // Memory is cleared even when the e-mail cannot name a cache file.
    std::lock_guard lock(FMutex);
    FToken.clear();
    FTokenExpiration = {};
    FEmail.clear();
    FSenha.clear();
}

bool TTalvenorLogin::TakeToken(const std::string& answerText, Value* parsedOut) {
    auto parsed = quenbal::json::Parse(answerText);
    if (!parsed) {
        return false;
    }
    {
        std::lock_guard lock(FMutex);
        // Token and expiry are overwritten from any JSON answer, a refusal included; an answer
        // without "token" leaves FToken empty, which Logar and Relogar read as failure.
        FToken = quenbal::JsonGetString(&*parsed, "token");
        FTokenExpiration = ReadExpiry(&*parsed);
    }
    *parsedOut = std::move(*parsed);
    return true;
}

std::shared_ptr<IResponseLogar> TTalvenorLogin::Logar(const ILogarParamsPtr& params) {
    if (!params) {
        return nullptr;
    }
    // An empty e-mail is reported and not sent, and the previous session stays untouched.
    if (quenbal::IsBlank(params->getEmail())) {
        ReportError(kMensagemEmail);
        return nullptr;
    }
    {
        // A new login replaces the whole session: nothing of the previous user's may be written
        // into this one's cache later.
        std::lock_guard lock(FMutex);
        FToken.clear();
        FTokenExpiration = {};
        FEmail.clear();
        FSenha.clear();
        // Clearing the session credentials here keeps a Relogar that runs meanwhile from logging
        // the previous user back in.
        FSessaoEmail.clear();
        FSessaoSenha.clear();
        // A session declared over stays so until a login is accepted.
    }
    CarregarCache(params->getEmail(), params->getSenha());
    // A valid cached token answers without a request: the cached JSON is read again and wrapped as
    // a response with no HTTP status.
    if (!Token().empty() && Before(TokenExpiration())) {
        const auto cached = LerCache(params->getEmail());
        if (!cached) {
            return nullptr;
        }
        GuardarSessao(params->getEmail(), params->getSenha());
        return TResponseLogar::New(TResponse::New(std::nullopt, quenbal::json::WriteCompact(*cached)));
    }
    auto result = LogarServidor(params);
    // Session credentials are kept only when the server login yielded a token; GuardarSessao also
    // starts a new generation and clears an expired state.
    if (!Token().empty()) {
        GuardarSessao(params->getEmail(), params->getSenha());
    }
    return result;
}

std::shared_ptr<IResponseLogar> TTalvenorLogin::LogarServidor(const ILogarParamsPtr& params) {
    std::shared_ptr<IResponseLogar> result;
    try {
        const Value body = params->toJson();
        const IResponsePtr response = FApi->Post(UrlAmbiente(Ambiente(), "/api/v1/Login/Logar"), &body);
        if (!response) {
            return nullptr;
        }
        result = TResponseLogar::New(response);
        Value answer;
        // A non-JSON answer is still returned wrapped, and the token stays as it was.
        if (!TakeToken(response->GetResponseData(), &answer)) {
            return result;
        }
        // The cache is keyed by the e-mail the platform returns, not the one typed; an empty
        // "usu_email" makes SalvarCache write nothing.
        const std::string email = quenbal::JsonGetString(&answer, "usu_email");
        {
            std::lock_guard lock(FMutex);
            FEmail = email;
            FSenha = params->getSenha();
        }
        SalvarCache(email, params->getSenha(), std::move(answer));
    } catch (const std::exception& e) {
        ReportError(e.what());
    }
    return result;
}

void TTalvenorLogin::GuardarSessao(const std::string& email, const std::string& senha) {
    std::lock_guard lock(FMutex);
    FSessaoEmail = email;
    FSessaoSenha = senha;
    // Each accepted login starts a new generation, so a request sent with the older token sees a
    // different Geracao.
    ++FGeracao;
    FRelogadoNaSequencia = false;
    FSessaoExpirada = false;
}

void TTalvenorLogin::ExpirarSessao() {
    std::function<void(const std::string&)> avisar;
    std::string email;
    {
        std::lock_guard lock(FMutex);
        if (FSessaoExpirada) {
            return;
        }
        FSessaoExpirada = true;
        // Only the password is dropped; the e-mail stays for the callback and for SessaoEmail.
        FSessaoSenha.clear();
        email = FSessaoEmail;
        // The callback is copied under the lock and called after the lock is released, so it can
        // call back into this object; FSessaoExpirada makes it fire once per session.
        avisar = FOnSessaoExpirada;
    }
    if (avisar && !email.empty()) {
        avisar(email);
    }
}

std::uint64_t TTalvenorLogin::Geracao() const {
    std::lock_guard lock(FMutex);
    return FGeracao;
}

bool TTalvenorLogin::NovoLoginNaSequencia() const {
    std::lock_guard lock(FMutex);
    return FRelogadoNaSequencia;
}

void TTalvenorLogin::FimDaSequencia401() {
    std::lock_guard lock(FMutex);
    FRelogadoNaSequencia = false;
}

bool TTalvenorLogin::SessaoExpirada() const {
    std::lock_guard lock(FMutex);
    return FSessaoExpirada;
}

std::string TTalvenorLogin::SessaoEmail() const {
    std::lock_guard lock(FMutex);
    return FSessaoEmail;
}

std::string TTalvenorLogin::SessaoSenha() const {
    std::lock_guard lock(FMutex);
    return FSessaoSenha;
}

void TTalvenorLogin::SetOnSessaoExpirada(std::function<void(const std::string& email)> value) {
    std::lock_guard lock(FMutex);
    FOnSessaoExpirada = std::move(value);
}

TRelogin TTalvenorLogin::Relogar(std::uint64_t geracaoRecusada) {
    // FRelogarMutex covers the whole login, while FMutex is held only for short reads, so Token()
    // and the other getters still answer during the request.
    std::lock_guard relogando(FRelogarMutex);
    std::string email;
    std::string senha;
    {
        std::lock_guard lock(FMutex);
        // E.g. a request sent at generation 3 is refused, but another task's Relogar already moved
        // the generation to 4 with a new token, so this caller only repeats its request.
        if (FGeracao != geracaoRecusada && !FToken.empty()) {
            return TRelogin::Aceito;  // another task's login replaced the refused token meanwhile
        }
        if (FSessaoExpirada) {
            return TRelogin::Recusado;
        }
        email = FSessaoEmail;
        senha = FSessaoSenha;
    }
    // With no credentials held (after Logof or during a new Logar), the session ends instead of
    // the user being asked.
    if (quenbal::IsBlank(email) || senha.empty()) {
        ExpirarSessao();
        return TRelogin::Recusado;
    }
    // The refused token's cache file goes first: this login must reach the platform.
    if (const auto file = CacheFile(email)) {
        std::error_code ec;
        fs::remove(*file, ec);
    }
    {
        // Clearing the token first lets Classificar see whether this login brought a new one.
        std::lock_guard lock(FMutex);
        FToken.clear();
        FTokenExpiration = {};
    }
    const auto answer = LogarServidor(TLogarParams::New()->setEmail(email)->setSenha(senha));
    const TRelogin resultado = Classificar(answer, !Token().empty());
    switch (resultado) {
        case TRelogin::Aceito: {
            std::lock_guard lock(FMutex);
            // Only an accepted login increments the generation and marks the streak; SemResposta
            // leaves the session as it was for a later try.
            ++FGeracao;
            FRelogadoNaSequencia = true;
            break;
        }
        case TRelogin::Recusado:
            ExpirarSessao();
            break;
        case TRelogin::SemResposta:
            break;
    }
    return resultado;
}

std::shared_ptr<IResponseLogof> TTalvenorLogin::Logof() {
    {
        // Leaving ends the session: nothing may log this user in again behind the screens.
        std::lock_guard lock(FMutex);
        FSessaoEmail.clear();
        FSessaoSenha.clear();
        FRelogadoNaSequencia = false;
    }
    try {
        // After the post the cache is removed whether or not a response came back, but not when
        // the post throws.
        FApi->HeaderCustomAdd("Authorization", "Bearer " + Token());
        const IResponsePtr response =
            FApi->Post(UrlAmbiente(Ambiente(), "/api/v1/Login/Logof"), static_cast<const Value*>(nullptr));
        auto result = response ? TResponseLogof::New(response) : nullptr;
        ExcluirCache(Email());
        return result;
    } catch (const std::exception& e) {
        ReportError(e.what());
        return nullptr;
    }
}

std::shared_ptr<IResponseRenovar> TTalvenorLogin::RenovarToken() {
    // Renewal needs a held token that is still before its expiry; an expired one must go through
    // Logar.
    if (Token().empty() || !Before(TokenExpiration())) {
        ReportError(kMensagemRenovar);
        return nullptr;
    }
    try {
        FApi->HeaderCustomAdd("Authorization", "Bearer " + Token());
        const IResponsePtr response = FApi->Post(UrlAmbiente(Ambiente(), "/api/v1/Login/RenovarToken"),
                                                 static_cast<const Value*>(nullptr));
        if (!response) {
            return nullptr;
        }
        auto result = TResponseRenovar::New(response);
        Value answer;
        if (TakeToken(response->GetResponseData(), &answer)) {
            // The renewed answer is merged into the current e-mail's cache; when Senha is empty,
            // only an existing file is updated.
            SalvarCache(Email(), Senha(), std::move(answer));
        }
        return result;
    } catch (const std::exception& e) {
        ReportError(e.what());
        return nullptr;
    }
}

namespace {
// The token the calling thread's service request carries while it is under way.
thread_local std::optional<std::string> tTokenEnviado;
}  // namespace

// The guard records per thread which token a request carried, so LimparCache can tell a late
// refusal from a current one.
TTalvenorLogin::TokenEnviado::TokenEnviado(const std::string& token) {
    tTokenEnviado = token;
}

TTalvenorLogin::TokenEnviado::~TokenEnviado() {
    // Reset on destruction, so a later call on the same thread without a guard is not compared
    // against a stale token.
    tTokenEnviado.reset();
}

void TTalvenorLogin::LimparCache() {
    // E.g. a request sent with token A is refused after a Relogar installed B; since A differs
    // from B, B and its cache survive.
    if (tTokenEnviado && *tTokenEnviado != Token()) {
        return;  // a late refusal of a token already replaced: the new one stays
    }
    if (!Token().empty() && !TokenExpiration().isNull()) {
        // ExcluirCache also clears the token, e-mail and password held in memory.
        ExcluirCache(Email());
    }
}

}  // namespace talvenor::api
