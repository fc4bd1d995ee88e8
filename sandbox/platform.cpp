/*
 * Simulates a PIX payments API in memory: a JSON seed is loaded into data_ and a list of charges,
 * and handle routes each /api/v1/ call to login, lookup or charge handlers. Bearer tokens map to
 * users with an expiry, and every charge route checks that the user is linked to the requested
 * company. A charge goes from Aguardando to Liquidado when paid, whether by pay, at creation, or
 * later by payDue from the autopay queue, and then to Devolvido when refunded. One mutex guards
 * all state; methods named *Locked and the private helpers assume the caller already holds it. The
 * BR Code hash and QR PNG are cached per charge and rebuilt lazily after setBaseUrl clears them.
 */
#include "sandbox/platform.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "common/base64.h"
#include "common/clock.h"
#include "common/formatting.h"
#include "common/json_convert.h"
#include "common/json_helpers.h"
#include "common/text.h"
#include "sandbox/answers.h"
#include "sandbox/br_code.h"
#include "sandbox/qr_png.h"
#include "sandbox/receipt_pdf.h"
#include "sandbox/registries.h"

namespace quenbal::sandbox {

using json::Member;
using json::Value;

namespace {

// handle answers NotFound for any path not starting with this prefix, and splits the rest into
// segments.
constexpr const char* kApiPrefix = "/api/v1/";
// The largest amount a charge may have: eleven digits of cents fit the payload's amount field.
constexpr double kMaxAmount = 999999999.99;

// Converts cents to reais before formatting, e.g. 12345 cents passes 123.45 to FormatMoney.
std::string MoneyBr(std::int64_t cents) {
    return "R$ " + FormatMoney(static_cast<double>(cents) / 100.0);
}

// Accepts negative counts, which the seed loader uses to step back whole days.
DateTime AddSeconds(const DateTime& dt, long long seconds) {
    return DateTime::FromTimePoint(dt.toTimePoint() + std::chrono::seconds(seconds));
}

// Payers the simulator picks from.
constexpr const char* kPayerNames[] = {
    "Marcos Vinícius Oliveira", "Fernanda Costa", "João Pedro Almeida", "Luciana Ferreira", "Gabriel Rocha",
    "Patrícia Gomes",           "Thiago Barbosa", "Camila Araújo",      "Eduardo Martins",  "Renata Carvalho",
    "Felipe Nascimento",        "Aline Teixeira", "Rodrigo Pereira",    "Vanessa Moreira",  "André Cardoso",
};
// ispb is copied into generated end-to-end transaction identifiers.
struct Bank {
    const char* name;
    const char* ispb;
};
// generatedPayer picks one entry uniformly for each simulated payment.
constexpr Bank kBanks[] = {
    {"Banco do Brasil S.A.", "00000000"},    {"Itaú Unibanco S.A.", "60701190"},
    {"Caixa Econômica Federal", "00360305"}, {"Nu Pagamentos S.A.", "18236120"},
    {"Banco Bradesco S.A.", "60746948"},     {"Banco Santander (Brasil) S.A.", "90400888"},
    {"Banco Inter S.A.", "00416968"},
};
// Also picked uniformly per generated payer.
constexpr const char* kAccountTypes[] = {"Conta corrente", "Conta de pagamento", "Conta poupança"};

}  // namespace

// ---------------------------------------------------------------------------------------------

Platform::Platform(std::filesystem::path seedFile, int tokenLifetimeMinutes)
    : seedFile_(std::move(seedFile)),
      tokenLifetimeMinutes_(tokenLifetimeMinutes),
      random_(std::random_device{}()) {
    // A seed that cannot be read, is not JSON or is not an object throws, so a Platform never
    // exists without a usable seed.
    const std::string text = ReadTextFile(seedFile_);
    auto parsed = json::Parse(text);
    if (!parsed || !parsed->isObject()) {
        throw std::runtime_error("sandbox seed is missing or not a JSON object: " + seedFile_.string());
    }
    // seed_ is kept unchanged so reset can rebuild everything from it.
    seed_ = std::move(*parsed);
    // Taken only because loadSeedLocked expects the lock to be held.
    std::lock_guard lock(mutex_);
    loadSeedLocked();
}

// Clearing the cached hash and PNG is needed because the hash embeds the base URL's host and the
// PNG is rendered from the hash; ensureHash and qrPng rebuild them on next use.
void Platform::setBaseUrl(std::string baseUrl) {
    std::lock_guard lock(mutex_);
    baseUrl_ = std::move(baseUrl);
    for (Charge& charge : charges_) {
        charge.hash.clear();
        charge.png.clear();
    }
}

// Drops every token, queued autopay entry and created charge, and reloads the seed's charges with
// fresh random keys.
void Platform::reset() {
    std::lock_guard lock(mutex_);
    loadSeedLocked();
}

// data_ is a fresh copy of seed_, so edits such as new passwords or push tokens are lost on each
// load.
void Platform::loadSeedLocked() {
    data_ = seed_;
    for (const char* name :
         {"aplicativos", "sistemas", "usuarios", "usuario_tipos", "empresas", "usuario_empresa",
          "usuario_tipo_permissao", "financeiro_contas", "push_tokens"}) {
        // Each listed collection is forced to be an array so later loops can iterate it without
        // checking its type.
        if (!data_.find(name) || !data_.find(name)->isArray()) {
            data_.remove(name);
            data_.add(name, Value::Array());
        }
    }
    tokens_.clear();
    autopay_.clear();
    charges_.clear();
    // Starts at 1 and is raised past every seeded id below, so new charges never reuse a seeded
    // id.
    nextCharge_ = 1;
    const DateTime now = Clock::localNow();
    if (const Value* cobrancas = seed_.find("cobrancas"); cobrancas && cobrancas->isArray()) {
        for (const Value& item : cobrancas->items()) {
            Charge charge;
            // Seed charges whose fmp_idpk is unparsable or not positive are skipped.
            charge.idpk = ParseChargeId(TextOfKey(item, "fmp_idpk")).value_or(0);
            if (charge.idpk <= 0) {
                continue;
            }
            charge.empresa = IntOf(item, "fmp_empresa_idpk");
            charge.filial = TextOfKey(item, "fmp_filial_idpk");
            if (charge.filial.empty()) {
                charge.filial = "0";
            }
            charge.conta = IntOf(item, "fmp_financeiro_conta_idpk");
            charge.contaTexto = std::to_string(charge.conta);
            charge.usuario = IntOf(item, "fmp_usuario_idpk");
            // Rounded to whole cents, e.g. 12.5 becomes 1250.
            charge.cents = std::llround(JsonGetFloat(&item, "fmp_valor") * 100.0);
            charge.descricao = TextOfKey(item, "fmp_descricao");
            charge.status = TextOfKey(item, "fmp_status");
            // Seed dates are relative to today so the history always looks recent.
            DateTime when = AddSeconds(now, -86400LL * IntOf(item, "dias_atras"));
            // The fixed date only lets the parser accept a time; just its hour, minute and second
            // are used.
            if (auto time = ParseDateTimeBr("01/01/2000 " + TextOfKey(item, "hora"))) {
                when.hour = time->hour;
                when.minute = time->minute;
                when.second = time->second;
            }
            // With dias_atras 0, a time later than now would put the charge in the future, so it
            // moves back one day: at 10:00, hora 23:00 becomes yesterday at 23:00.
            if (when > now) {
                when = AddSeconds(when, -86400);
            }
            charge.data = when;
            charge.alteracao = when;
            // txid and chave are random on every load, so hashes and QR codes differ after each
            // reset.
            charge.txid = randomAlnum(25);
            charge.chave = randomUuid();
            charge.shareLink = true;
            if (const Value* pagamento = item.find("pagamento"); pagamento && pagamento->isObject()) {
                // The payment time is the charge time plus minutos_apos minutes, and a refunded
                // seed charge is stamped one hour after its payment.
                const DateTime paidAt = AddSeconds(when, 60LL * IntOf(*pagamento, "minutos_apos"));
                Value record = Value::Object();
                for (const char* key : {"fmp_pagador_nome", "fmp_pagador_banco", "fmp_pagador_conta"}) {
                    record.add(key, TextOfKey(*pagamento, key));
                }
                record.add("fmp_pagamento_data", FormatDateTimeFullBr(paidAt));
                for (const char* key :
                     {"fmp_pagador_agencia", "fmp_pagador_link_url", "fmp_pagador_documento",
                      "fmp_pagador_conta_tipo", "fmp_pagamento_transacao_id"}) {
                    record.add(key, TextOfKey(*pagamento, key));
                }
                record.add("fmp_cobranca_valor_recebido", Money(charge.cents));
                charge.pagamento = std::move(record);
                charge.alteracao = paidAt;
                if (charge.status == "Devolvido") {
                    charge.devolucao = FormatDateTimeFullBr(AddSeconds(paidAt, 3600));
                }
            } else if (charge.status != "Aguardando") {
                charge.status = "Aguardando";
            }
            nextCharge_ = std::max(nextCharge_, charge.idpk + 1);
            charges_.push_back(std::move(charge));
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Tokens

std::string Platform::newTokenLocked(int usuario) {
    // Each token is 48 random alphanumerics; its expiry uses the lifetime in force when it is
    // issued.
    std::string token = randomAlnum(48);
    tokens_[token] = Token{usuario, Clock::now() + std::chrono::minutes(tokenLifetimeMinutes_)};
    return token;
}

std::string Platform::tokenExpiryText(std::chrono::system_clock::time_point expires) const {
    return FormatDateTimeFullBr(DateTime::FromTimePoint(expires));
}

// Returns nullopt and sets usuario on success, otherwise an Unauthorized answer. The scheme word
// is matched case-insensitively and a header of just "Bearer " is refused. A token is refused from
// the instant its expiry is reached, but it is never removed here.
std::optional<Answer> Platform::authenticate(const ApiCall& call, int& usuario) const {
    std::string_view header = Trim(call.authorization);
    constexpr std::string_view kBearer = "Bearer ";
    if (header.size() <= kBearer.size() ||
        !EqualsIgnoreCaseAscii(header.substr(0, kBearer.size()), kBearer)) {
        return Unauthorized();
    }
    const std::string token(Trim(header.substr(kBearer.size())));
    auto it = tokens_.find(token);
    if (it == tokens_.end() || Clock::now() >= it->second.expires) {
        return Unauthorized();
    }
    usuario = it->second.usuario;
    return std::nullopt;
}

// Only tokens issued afterwards get the new lifetime; existing expiries stay as they are.
void Platform::setTokenLifetimeMinutes(int minutes) {
    std::lock_guard lock(mutex_);
    tokenLifetimeMinutes_ = minutes;
}

// Every token's expiry is set one second in the past, so authenticate refuses them all while they
// stay in the map; RenovarToken also authenticates first, so none can be renewed.
void Platform::expireTokens() {
    std::lock_guard lock(mutex_);
    const auto past = Clock::now() - std::chrono::seconds(1);
    for (auto& [token, info] : tokens_) {
        info.expires = past;
    }
}

// Issues a token for the first user whose email matches case-insensitively, with no password
// check; returns an empty string when no user matches.
std::string Platform::issueToken(const std::string& email) {
    std::lock_guard lock(mutex_);
    for (const Value& user : collection("usuarios").items()) {
        if (EqualsIgnoreCaseAscii(TextOfKey(user, "usu_email"), email)) {
            return newTokenLocked(IntOf(user, "usu_idpk"));
        }
    }
    return {};
}

// The password is stored under "senha", which login compares against; every token of that user is
// then removed.
bool Platform::setPassword(const std::string& email, const std::string& senha) {
    std::lock_guard lock(mutex_);
    for (Value& user : collection("usuarios").items()) {
        if (EqualsIgnoreCaseAscii(TextOfKey(user, "usu_email"), email)) {
            JsonSetString(&user, "senha", senha);
            // As on the web: a new password ends the user's sessions.
            const int usuario = IntOf(user, "usu_idpk");
            std::erase_if(tokens_, [usuario](const auto& entry) { return entry.second.usuario == usuario; });
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Seed look-ups

Value& Platform::collection(const std::string& name) {
    Value* found = data_.find(name);
    if (!found || !found->isArray()) {
        data_.remove(name);
        data_.add(name, Value::Array());
        found = &data_.members().back().value;
    }
    return *found;
}

// Returns the first item whose integer field equals value, or nullptr when the collection is
// absent or nothing matches.
const Value* Platform::findBy(const std::string& collectionName, const char* key, int value) const {
    const Value* items = data_.find(collectionName);
    if (!items) {
        return nullptr;
    }
    for (const Value& item : items->items()) {
        if (IntOf(item, key) == value) {
            return &item;
        }
    }
    return nullptr;
}

bool Platform::linked(int usuario, int empresa) const {
    const Value* links = data_.find("usuario_empresa");
    // A non-positive company id is never treated as linked.
    if (!links || empresa <= 0) {
        return false;
    }
    for (const Value& link : links->items()) {
        if (IntOf(link, "use_usuario_idpk") == usuario && IntOf(link, "use_empresa_idpk") == empresa) {
            return true;
        }
    }
    return false;
}

// Company ids come back in link order, with one entry per matching link.
std::vector<int> Platform::empresasOf(int usuario) const {
    std::vector<int> result;
    if (const Value* links = data_.find("usuario_empresa")) {
        for (const Value& link : links->items()) {
            if (IntOf(link, "use_usuario_idpk") == usuario) {
                result.push_back(IntOf(link, "use_empresa_idpk"));
            }
        }
    }
    return result;
}

// A blank empresa_idpk and an unparsable or unlinked one get different messages; on success
// empresa is set and nullopt is returned.
std::optional<Answer> Platform::requireEmpresa(const ApiCall& call, int usuario, int& empresa) const {
    const std::string text = Param(call, "empresa_idpk");
    if (Trim(text).empty()) {
        return Erro(400, "Informe a empresa (empresa_idpk).");
    }
    auto id = ParseId(text);
    if (!id || !linked(usuario, *id)) {
        return Erro(400, "Usuário sem acesso à empresa informada.");
    }
    empresa = *id;
    return std::nullopt;
}

// A charge that exists but belongs to another company gets the same "not found" answer as a
// missing one, and charge is left null on any refusal.
std::optional<Answer> Platform::requireCharge(const ApiCall& call, int usuario, const std::string& id,
                                              Charge*& charge) {
    int empresa = 0;
    if (auto refused = requireEmpresa(call, usuario, empresa)) {
        return refused;
    }
    auto idpk = ParseChargeId(id);
    charge = idpk ? findCharge(*idpk) : nullptr;
    if (!charge || charge->empresa != empresa) {
        charge = nullptr;
        return Erro(400, "Cobrança não encontrada.");
    }
    return std::nullopt;
}

std::string Platform::completeUrl(const std::string& value) const {
    return !value.empty() && value.front() == '/' ? baseUrl_ + value : value;
}

// Only the listed fields are copied, so the stored "senha" never appears in an answer.
Value Platform::userRecord(const Value& user) const {
    Value record = Value::Object();
    record.add("usu_idpk", IntOf(user, "usu_idpk"));
    for (const char* key : {"usu_nome", "usu_email"}) {
        record.add(key, TextOfKey(user, key));
    }
    record.add("usu_sistema_idpk", IntOf(user, "usu_sistema_idpk"));
    record.add("usu_imagem_perfil", completeUrl(TextOfKey(user, "usu_imagem_perfil")));
    record.add("usu_renovar_senha", IntOf(user, "usu_renovar_senha"));
    for (const char* key :
         {"usu_representante_idpk", "usu_renovar_senha_token", "usu_renovar_senha_expiracao"}) {
        record.add(key, TextOfKey(user, key));
    }
    return record;
}

// Lists the permissions stored for this company and user type; withFilial adds the branch field,
// which the user list includes and the login answer leaves out.
Value Platform::permissions(int empresa, int tipo, bool withFilial) const {
    Value list = Value::Array();
    if (const Value* all = data_.find("usuario_tipo_permissao")) {
        for (const Value& p : all->items()) {
            if (IntOf(p, "upp_empresa_idpk") != empresa || IntOf(p, "upp_usuario_tipo_idpk") != tipo) {
                continue;
            }
            Value record = Value::Object();
            record.add("upp_idpk", IntOf(p, "upp_idpk"));
            record.add("upp_grupo", TextOfKey(p, "upp_grupo"));
            record.add("upp_descricao", TextOfKey(p, "upp_descricao"));
            record.add("upp_permissao", IntOf(p, "upp_permissao"));
            if (withFilial) {
                record.add("upp_filial_idpk", TextOfKey(p, "upp_filial_idpk"));
            }
            record.add("upp_empresa_idpk", empresa);
            record.add("upp_usuario_tipo_idpk", tipo);
            record.add("upp_funcionalidade_chave", TextOfKey(p, "upp_funcionalidade_chave"));
            list.push(std::move(record));
        }
    }
    return list;
}

// One company link as the login answer (forLogin) or the user list describes it.
Value Platform::linkRecord(const Value& link, bool forLogin) const {
    // The empresa array holds at most one company, whose logo URL is completed on a copy so data_
    // keeps its relative path.
    const int empresa = IntOf(link, "use_empresa_idpk");
    const int tipo = IntOf(link, "use_usuario_tipo_idpk");
    Value record = Value::Object();
    Value empresas = Value::Array();
    if (const Value* company = findBy("empresas", "emp_idpk", empresa)) {
        Value copy = *company;
        if (Value* logo = copy.find("emp_logotipo_foto"); logo && logo->isString()) {
            *logo = Value(completeUrl(logo->text()));
        }
        empresas.push(std::move(copy));
    }
    record.add("empresa", std::move(empresas));
    if (const Value* user = findBy("usuarios", "usu_idpk", IntOf(link, "use_usuario_idpk"))) {
        record.add("usuario", userRecord(*user));
    }
    record.add("use_idpk", IntOf(link, "use_idpk"));
    record.add("use_status", TextOfKey(link, "use_status"));
    if (!forLogin) {
        record.add("use_filial_idpk", TextOfKey(link, "use_filial_idpk"));
    }
    record.add("use_empresa_idpk", empresa);
    record.add("use_usuario_idpk", IntOf(link, "use_usuario_idpk"));
    record.add("use_acessocompleto", IntOf(link, "use_acessocompleto"));
    record.add("usuario_perfil_tipo", TextOfKey(link, "usuario_perfil_tipo"));
    record.add("use_ultima_alteracao", TextOfKey(link, "use_ultima_alteracao"));
    record.add("use_usuario_tipo_idpk", tipo);
    record.add("usuario_tipo_permissao", permissions(empresa, tipo, !forLogin));
    if (forLogin) {
        record.add("use_tabela_comissao_idpk", IntOf(link, "use_tabela_comissao_idpk"));
    }
    return record;
}

// ---------------------------------------------------------------------------------------------
// Dispatch

Answer Platform::handle(const ApiCall& call) {
    // The whole dispatch runs under the lock, so handlers see a consistent state and may call the
    // *Locked helpers.
    std::lock_guard lock(mutex_);
    if (call.path.rfind(kApiPrefix, 0) != 0) {
        return NotFound();
    }
    // resource/action[/id[/more]]
    std::vector<std::string> segments;
    // Splits on '/', e.g. "Login/Logar" gives two segments; a trailing slash adds no empty
    // segment, but a doubled slash does.
    std::string_view rest = std::string_view(call.path).substr(std::string_view(kApiPrefix).size());
    while (!rest.empty()) {
        const auto slash = rest.find('/');
        segments.emplace_back(rest.substr(0, slash));
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    }
    if (segments.size() < 2) {
        return NotFound();
    }
    // Only the first three segments matter: resource and action form the route, the third is the
    // id, and any further segments are ignored.
    const std::string resource = segments[0] + "/" + segments[1];
    const std::string id = segments.size() > 2 ? segments[2] : std::string();
    const std::string& m = call.method;

    // Routes answered without a token.
    if (resource == "Login/Logar") {
        return m == "POST" ? login(call) : NotFound();
    }
    if (resource == "Aplicativo/Aplicativo") {
        return m == "GET" ? aplicativo(call) : NotFound();
    }
    if (resource == "Sistema/Sistema") {
        return m == "POST" ? sistema(call) : NotFound();
    }
    // A matched entity route that needs no token is answered here with user 0.
    const EntityRoute* route = FindEntityRoute(m, resource);
    if (route && !route->token) {
        return entity(*route, call, 0, id);
    }

    int usuario = 0;
    // These two routes authenticate first, so logout and renewToken can assume a valid "Bearer "
    // header and a known token.
    if (resource == "Login/Logof" && m == "POST") {
        if (auto refused = authenticate(call, usuario)) {
            return *refused;
        }
        return logout(call);
    }
    if (resource == "Login/RenovarToken" && m == "POST") {
        if (auto refused = authenticate(call, usuario)) {
            return *refused;
        }
        return renewToken(call);
    }

    // Unknown resources answer NotFound before any token check; known ones without a valid token
    // answer Unauthorized.
    if (!route && resource.rfind("FinanceiroMovimento/", 0) != 0 && resource != "Usuario/Usuario" &&
        resource.rfind("PushNotificationToken/", 0) != 0) {
        return NotFound();
    }
    if (auto refused = authenticate(call, usuario)) {
        return *refused;
    }
    if (route) {
        return entity(*route, call, usuario, id);
    }
    if (resource == "Usuario/Usuario" && m == "GET") {
        return usuarios(call, usuario);
    }
    // Creation only takes the bare path; a POST with an id falls through to NotFound.
    if (resource == "FinanceiroMovimento/PixInstantaneo" && m == "POST" && id.empty()) {
        return pixCreate(call, usuario);
    }
    if (resource == "FinanceiroMovimento/PixInstantaneo" && m == "GET") {
        return pixRead(call, usuario, id);
    }
    if (resource == "FinanceiroMovimento/Pix" && m == "DELETE") {
        return pixCancel(call, usuario, id);
    }
    if (resource == "FinanceiroMovimento/PixPagamentoGerarPDF" && m == "GET") {
        return pixReceipt(call, usuario, id);
    }
    if (resource == "FinanceiroMovimento/EstornarPix" && m == "POST") {
        return pixRefund(call, usuario, id);
    }
    if (resource == "PushNotificationToken/Adicionar" && m == "POST") {
        return pushAdd(call, usuario);
    }
    if (resource == "PushNotificationToken/Remover" && m == "DELETE") {
        return pushRemove(call, usuario);
    }
    if (resource == "PushNotificationToken/Buscar" && m == "GET") {
        return pushList(call, usuario);
    }
    return NotFound();
}

// ---------------------------------------------------------------------------------------------
// Login

Answer Platform::login(const ApiCall& call) {
    // The email is trimmed but the password is not; an empty email never matches and an empty
    // password is always refused.
    auto body = ParseBodyObject(call.body);
    if (!body) {
        return BadBody();
    }
    const std::string email(Trim(JsonGetString(&*body, "email")));
    const std::string senha = JsonGetString(&*body, "senha");
    const Value* user = nullptr;
    for (const Value& candidate : collection("usuarios").items()) {
        if (!email.empty() && EqualsIgnoreCaseAscii(TextOfKey(candidate, "usu_email"), email)) {
            user = &candidate;
            break;
        }
    }
    if (!user || senha.empty() || TextOfKey(*user, "senha") != senha) {
        // Unknown user and wrong password give the same message.
        return Erro(400, "Usuário ou senha inválidos.");
    }
    const int usuario = IntOf(*user, "usu_idpk");
    const std::string token = newTokenLocked(usuario);

    Value answer = Value::Object();
    answer.add("token", token);
    // The expiry is read back from the entry just created by newTokenLocked.
    answer.add("token_exp", tokenExpiryText(tokens_[token].expires));
    Value links = Value::Array();
    // Every company link of the user is listed in login form, with its permissions.
    for (const Value& link : collection("usuario_empresa").items()) {
        if (IntOf(link, "use_usuario_idpk") == usuario) {
            links.push(linkRecord(link, true));
        }
    }
    answer.add("usuario_empresa", std::move(links));
    answer.add("usu_idpk", usuario);
    answer.add("usu_nome", TextOfKey(*user, "usu_nome"));
    answer.add("usu_email", TextOfKey(*user, "usu_email"));
    answer.add("usu_imagem_perfil", completeUrl(TextOfKey(*user, "usu_imagem_perfil")));
    answer.add("tipo_acesso", TextOfKey(*user, "tipo_acesso"));
    answer.add("usu_representante_idpk", TextOfKey(*user, "usu_representante_idpk"));
    answer.add("status", "sucesso");
    return JsonAnswer(200, answer);
}

Answer Platform::logout(const ApiCall& call) {
    // Skips the seven characters of "Bearer ", which authenticate has already checked; erasing an
    // unknown token does nothing.
    const std::string token(Trim(Trim(call.authorization).substr(7)));
    tokens_.erase(token);
    Value answer = Value::Object();
    answer.add("status", "sucesso");
    return JsonAnswer(200, answer);
}

Answer Platform::renewToken(const ApiCall& call) {
    const std::string old(Trim(Trim(call.authorization).substr(7)));
    // The old token exists because handle authenticated it under the same lock; it is removed
    // before the new one is issued, so the old one stops working at once.
    const int usuario = tokens_[old].usuario;
    tokens_.erase(old);
    const std::string token = newTokenLocked(usuario);
    Value answer = Value::Object();
    answer.add("token", token);
    answer.add("token_exp", tokenExpiryText(tokens_[token].expires));
    answer.add("status", "sucesso");
    return JsonAnswer(200, answer);
}

// ---------------------------------------------------------------------------------------------
// Application and white-label system

Answer Platform::aplicativo(const ApiCall& call) {
    const std::string package = Param(call, "package");
    // The id is taken from the last path segment but only used when the path is longer than the
    // bare route, e.g. ".../Aplicativo/Aplicativo/7" filters on id 7.
    const auto id = ParseId(Trim(call.path.substr(call.path.rfind('/') + 1)));
    const bool byId = call.path.size() > std::string_view("/api/v1/Aplicativo/Aplicativo").size();
    Value registros = Value::Array();
    for (const Value& app : collection("aplicativos").items()) {
        // When an id segment is present but unparsable, no application matches.
        if (byId && (!id || IntOf(app, "apl_idpk") != *id)) {
            continue;
        }
        if (!package.empty() && TextOfKey(app, "apl_package") != package) {
            continue;
        }
        Value record = Value::Object();
        record.add("apl_url", completeUrl(TextOfKey(app, "apl_url")));
        record.add("apl_data", TextOfKey(app, "apl_data"));
        record.add("apl_idpk", IntOf(app, "apl_idpk"));
        record.add("apl_nome", TextOfKey(app, "apl_nome"));
        record.add("apl_tipo", TextOfKey(app, "apl_tipo"));
        record.add("apl_package", TextOfKey(app, "apl_package"));
        record.add("apl_sistema_idpk", IntOf(app, "apl_sistema_idpk"));
        registros.push(std::move(record));
    }
    Value answer = Value::Object();
    answer.add("status", "sucesso");
    answer.add("registros", std::move(registros));
    return JsonAnswer(200, answer);
}

Answer Platform::sistema(const ApiCall& call) {
    // An empty body is read as {} so both filters are optional and every system is listed.
    auto body = ParseBodyObject(Trim(call.body).empty() ? std::string("{}") : call.body);
    if (!body) {
        return BadBody();
    }
    const std::string idText(Trim(JsonGetString(&*body, "sistema_idpk")));
    const std::string url(Trim(JsonGetString(&*body, "url")));
    Value registros = Value::Array();
    for (const Value& system : collection("sistemas").items()) {
        if (!idText.empty() && TextOfKey(system, "sis_idpk") != idText) {
            continue;
        }
        // The stored base URL is completed before comparing, so a relative URL in the seed can
        // match the absolute URL a client sends.
        if (!url.empty() && !EqualsIgnoreCaseAscii(completeUrl(TextOfKey(system, "sis_base_url")), url)) {
            continue;
        }
        // The whole system record is copied, and only the listed URL fields are completed.
        Value record = system;
        for (const char* key :
             {"sis_icone", "sis_base_url", "sis_logo_svg", "sis_logotipo", "sis_banner_fundo"}) {
            if (Value* value = record.find(key); value && value->isString()) {
                *value = Value(completeUrl(value->text()));
            }
        }
        registros.push(std::move(record));
    }
    Value answer = Value::Object();
    answer.add("status", "sucesso");
    answer.add("registros", std::move(registros));
    return JsonAnswer(200, answer);
}

// ---------------------------------------------------------------------------------------------
// Users of a company

Answer Platform::usuarios(const ApiCall& call, int usuario) {
    int empresa = 0;
    if (auto refused = requireEmpresa(call, usuario, empresa)) {
        return *refused;
    }
    // tipo is optional; without it every link of the company is listed.
    const auto tipo = ParseId(Param(call, "tipo"));
    std::vector<Value> records;
    for (const Value& link : collection("usuario_empresa").items()) {
        if (IntOf(link, "use_empresa_idpk") != empresa) {
            continue;
        }
        if (tipo && IntOf(link, "use_usuario_tipo_idpk") != *tipo) {
            continue;
        }
        records.push_back(linkRecord(link, false));
    }
    return PagedList(std::move(records), call);
}

// ---------------------------------------------------------------------------------------------
// PIX charges

Platform::Charge* Platform::findCharge(std::int64_t idpk) {
    for (Charge& charge : charges_) {
        if (charge.idpk == idpk) {
            return &charge;
        }
    }
    return nullptr;
}

// Builds the BR Code once and caches it in charge.hash. The location is the base URL without its
// scheme plus "/pix/v2/" and the charge key, e.g. "localhost:8080/pix/v2/<chave>". Merchant name
// and city come from the company and its cidade object and stay unset when either is absent.
void Platform::ensureHash(Charge& charge) {
    if (!charge.hash.empty()) {
        return;
    }
    PixPayload payload;
    std::string host = baseUrl_;
    if (auto scheme = host.find("://"); scheme != std::string::npos) {
        host = host.substr(scheme + 3);
    }
    payload.location = host + "/pix/v2/" + charge.chave;
    payload.amountCents = charge.cents;
    payload.txid = charge.txid;
    if (const Value* company = findBy("empresas", "emp_idpk", charge.empresa)) {
        payload.merchantName = TextOfKey(*company, "emp_nome_fantasia");
        if (const Value* cidade = company->find("cidade")) {
            payload.merchantCity = TextOfKey(*cidade, "cid_cidade");
        }
    }
    charge.hash = BuildBrCode(payload);
}

// Combines stored state with fixed values and the scalar fields copied from the creation request
// into charge.extra; fields never sent come back empty or as a zero number.
Value Platform::chargeRecordLocked(Charge& charge) {
    ensureHash(charge);
    const std::string idText = std::to_string(charge.idpk);
    auto extraText = [&](const char* key) { return TextOfKey(charge.extra, key); };
    auto extraReal = [&](const char* key) { return Value(JsonGetFloat(&charge.extra, key)); };
    std::string userName;
    if (const Value* user = findBy("usuarios", "usu_idpk", charge.usuario)) {
        userName = TextOfKey(*user, "usu_nome");
    }
    Value r = Value::Object();
    r.add("fmp_data", FormatDateTimeFullBr(charge.data));
    r.add("fmp_hash", charge.hash);
    r.add("fmp_idpk", charge.idpk);
    r.add("fmp_taxa", Value(0.0));
    r.add("devolucao", charge.devolucao);
    r.add("fmp_chave", charge.chave);
    r.add("fmp_multa", extraReal("fmp_multa"));
    r.add("fmp_valor", Money(charge.cents));
    r.add("pagamento", charge.pagamento);
    r.add("fmp_status", charge.status);
    r.add("fmp_usuario", userName);
    r.add("fmp_webhook", extraText("fmp_webhook"));
    // Both share-link fields are empty unless the charge was created with a share link; seed
    // charges always have one.
    r.add("fmp_link_url", charge.shareLink ? baseUrl_ + "/cobranca/" + idText : std::string());
    r.add("fmp_pix_tipo", "I");
    r.add("fmp_descricao", charge.descricao);
    r.add("fmp_instrucao", "");
    r.add("fmp_sacado_uf", extraText("fmp_sacado_uf"));
    r.add("fmp_gerado_por", "API");
    r.add("fmp_sacado_cep", extraText("fmp_sacado_cep"));
    r.add("fmp_vencimento", extraText("fmp_vencimento"));
    r.add("fmp_filial_idpk", charge.filial);
    r.add("fmp_link_qrcode", baseUrl_ + "/qrcode/" + idText + ".png");
    r.add("fmp_sacado_nome", extraText("fmp_sacado_nome"));
    r.add("fmp_sacado_pais",
          extraText("fmp_sacado_pais").empty() ? std::string("BRA") : extraText("fmp_sacado_pais"));
    r.add("fmp_cliente_idpk", extraText("fmp_cliente_idpk"));
    r.add("fmp_empresa_idpk", charge.empresa);
    r.add("fmp_juros_mensal", extraReal("fmp_juros_mensal"));
    r.add("fmp_usuario_idpk", charge.usuario);
    r.add("fmp_desconto_tipo", extraText("fmp_desconto_tipo"));
    r.add("fmp_sacado_bairro", extraText("fmp_sacado_bairro"));
    r.add("fmp_sacado_cidade", extraText("fmp_sacado_cidade"));
    r.add("fmp_webhook_token", extraText("fmp_webhook_token"));
    // Expiry is always one day after the charge date.
    r.add("fmp_data_expiracao", FormatDateTimeFullBr(AddSeconds(charge.data, 86400)));
    r.add("fmp_desconto_valor", extraReal("fmp_desconto_valor"));
    r.add("fmp_sacado_cnpj_cpf", extraText("fmp_sacado_cnpj_cpf"));
    r.add("fmp_sacado_endereco", extraText("fmp_sacado_endereco"));
    r.add("fmp_ultima_alteracao", FormatDateTimeFullBr(charge.alteracao));
    r.add("fmp_cobranca_gerada_por", charge.usuario);
    r.add("fmp_financeiro_conta_idpk", charge.conta);
    r.add("fmp_link_compartilhamento", charge.shareLink ? baseUrl_ + "/cobranca/" + idText : std::string());
    r.add("fmp_sacado_endereco_numero", extraText("fmp_sacado_endereco_numero"));
    // Reports the full charge amount once any payment record exists, not the received value stored
    // in that record.
    r.add("fmp_cobranca_valor_recebido", charge.pagamento.isObject() ? Money(charge.cents) : Money(0));
    r.add("fmp_financeiro_conta_idpk_2", charge.contaTexto);
    r.add("fmp_financeiro_movimento_idpk", extraText("fmp_financeiro_movimento_idpk"));
    r.add("fmp_sacado_endereco_complemento", extraText("fmp_sacado_endereco_complemento"));
    return r;
}

// Every record in "registros" becomes one charge of the requested company, created by this user.
Answer Platform::pixCreate(const ApiCall& call, int usuario) {
    int empresa = 0;
    if (auto refused = requireEmpresa(call, usuario, empresa)) {
        return *refused;
    }
    auto records = BodyRecords(call.body);
    if (!records) {
        return Erro(400, "Requisição inválida: informe a cobrança em \"registros\".");
    }
    // Every record is checked before any charge is made, so a refused request creates nothing.
    std::vector<Charge> created;
    for (const Value& record : *records) {
        const Value* valor = record.find("fmp_valor");
        // A missing fmp_valor counts as zero and is refused below.
        const double amount = valor ? json::RealOf(valor) : 0.0;
        // Checked before rounding, so no amount can overflow the cents.
        if (amount > kMaxAmount) {
            return Erro(400, "O valor da cobrança excede o limite permitido.");
        }
        // Negative amounts and ones that round to zero are refused, e.g. 25.5 becomes 2550 cents
        // but 0.004 rounds to 0.
        const std::int64_t cents = amount > 0.0 ? std::llround(amount * 100.0) : 0;
        if (cents <= 0) {
            return Erro(400, "Informe um valor maior que zero para a cobrança.");
        }
        std::string contaText;
        // The first non-blank of the three account keys wins, in this order.
        for (const char* key :
             {"fmp_financeiro_conta_idpk2", "fmp_financeiro_conta_idpk_2", "fmp_financeiro_conta_idpk"}) {
            contaText = std::string(Trim(TextOfKey(record, key)));
            if (!contaText.empty()) {
                break;
            }
        }
        const Value* conta = nullptr;
        // Picks the first account of the company, then lets the first one flagged as default
        // replace it: with A (not default), B (default) and C (default), A is taken, B replaces it
        // and C does not.
        if (contaText.empty()) {
            // No account named: the company's default one.
            for (const Value& candidate : collection("financeiro_contas").items()) {
                if (IntOf(candidate, "fco_empresa_idpk") == empresa &&
                    (!conta || IntOf(candidate, "fco_conta_padrao") == 1)) {
                    if (!conta || IntOf(*conta, "fco_conta_padrao") != 1) {
                        conta = &candidate;
                    }
                }
            }
        } else if (auto contaId = ParseId(contaText)) {
            conta = findBy("financeiro_contas", "fco_idpk", *contaId);
            if (conta && IntOf(*conta, "fco_empresa_idpk") != empresa) {
                conta = nullptr;
            }
        }
        if (!conta) {
            return Erro(400, "Conta financeira não encontrada para a empresa informada.");
        }
        Charge charge;
        charge.empresa = empresa;
        charge.filial = std::string(Trim(Param(call, "filial_idpk")));
        if (charge.filial.empty()) {
            charge.filial = "0";
        }
        charge.conta = IntOf(*conta, "fco_idpk");
        charge.contaTexto = std::to_string(charge.conta);
        charge.usuario = usuario;
        charge.cents = cents;
        charge.descricao = TextOfKey(record, "fmp_descricao");
        charge.data = Clock::localNow();
        charge.alteracao = charge.data;
        charge.txid = randomAlnum(25);
        charge.chave = randomUuid();
        // A share link is only made when gerar_link_compartilhamento is exactly "S".
        charge.shareLink = Param(call, "gerar_link_compartilhamento") == "S";
        // Only string and number members are kept; chargeRecordLocked reads payer, interest and
        // webhook fields back from here.
        for (const Member& member : record.members()) {
            if (member.value.isString() || member.value.isNumber()) {
                charge.extra.add(member.name, member.value);
            }
        }
        // A financeiro_movimento_idpk query parameter overrides any value the record carried.
        if (auto movimento = Param(call, "financeiro_movimento_idpk"); !movimento.empty()) {
            JsonSetString(&charge.extra, "fmp_financeiro_movimento_idpk", movimento);
        }
        created.push_back(std::move(charge));
    }

    Value registros = Value::Array();
    for (Charge& charge : created) {
        // Ids are assigned only after every record passed the checks, so a refused request uses up
        // no id.
        charge.idpk = nextCharge_++;
        ensureHash(charge);
        const std::string idText = std::to_string(charge.idpk);
        Value out = Value::Object();
        out.add("status", "sucesso");
        out.add("fmp_idpk", charge.idpk);
        out.add("fmp_pix_tipo", "I");
        if (charge.shareLink) {
            out.add("fmp_link_compartilhamento", baseUrl_ + "/cobranca/" + idText);
        }
        out.add("fmp_link_qrcode", baseUrl_ + "/qrcode/" + idText + ".png");
        out.add("fmp_hash", charge.hash);
        out.add("fmp_descricao", charge.descricao);
        out.add("fmp_chave", charge.chave);
        registros.push(std::move(out));
        // The charge is moved in first so payment and the autopay queue act on the stored copy;
        // this push can invalidate earlier Charge pointers.
        charges_.push_back(std::move(charge));
        Charge& stored = charges_.back();
        // Zero pays the charge at once, a positive value queues it for payDue after that many
        // seconds, and a negative value leaves it waiting.
        if (autopaySeconds_ == 0) {
            payLocked(stored, nullptr, nullptr);
        } else if (autopaySeconds_ > 0) {
            autopay_.emplace_back(Clock::monotonic() + std::chrono::seconds(autopaySeconds_), stored.idpk);
        }
    }
    Value answer = Value::Object();
    answer.add("status", "sucesso");
    answer.add("registros", std::move(registros));
    return JsonAnswer(200, answer);
}

Answer Platform::pixRead(const ApiCall& call, int usuario, const std::string& id) {
    int empresa = 0;
    if (auto refused = requireEmpresa(call, usuario, empresa)) {
        return *refused;
    }
    // With an id, no filter applies and the answer is unpaged.
    if (!id.empty()) {
        // One charge; one that does not exist (or was cancelled) gives an empty list.
        Value registros = Value::Array();
        if (auto idpk = ParseChargeId(id)) {
            if (Charge* charge = findCharge(*idpk); charge && charge->empresa == empresa) {
                registros.push(chargeRecordLocked(*charge));
            }
        }
        Value answer = Value::Object();
        answer.add("status", "sucesso");
        answer.add("registros", std::move(registros));
        return JsonAnswer(200, answer);
    }
    // An empty branch or "0" means every branch.
    const std::string filial(Trim(Param(call, "filial_idpk")));
    const auto conta = ParseId(Param(call, "financeiro_conta_idpk"));
    const auto user = ParseId(Param(call, "usuario_idpk"));
    const auto movimento = Param(call, "financeiro_movimento_idpk");
    const std::string status = Param(call, "status");
    const std::string descricao = ToLowerAscii(Param(call, "descricao"));
    // Dashes become slashes, so dates may use either separator.
    auto dateParam = [&](const char* name) {
        return ParseDateTimeBr(ReplaceAll(Param(call, name), "-", "/"));
    };
    const auto de = dateParam("data_de");
    auto ate = dateParam("data_ate");
    // An end date at midnight is widened to 23:59:59, so a bare date covers that whole day.
    if (ate && ate->isMidnight()) {
        ate->hour = 23, ate->minute = 59, ate->second = 59;
    }
    const auto pagamentoDe = dateParam("pagamento_de");
    auto pagamentoAte = dateParam("pagamento_ate");
    if (pagamentoAte && pagamentoAte->isMidnight()) {
        pagamentoAte->hour = 23, pagamentoAte->minute = 59, pagamentoAte->second = 59;
    }
    std::vector<Value> records;
    for (Charge& charge : charges_) {
        if (charge.empresa != empresa) {
            continue;
        }
        if (!filial.empty() && filial != "0" && charge.filial != filial) {
            continue;
        }
        if ((conta && charge.conta != *conta) || (user && charge.usuario != *user)) {
            continue;
        }
        if (!movimento.empty() && TextOfKey(charge.extra, "fmp_financeiro_movimento_idpk") != movimento) {
            continue;
        }
        if (!status.empty() && !EqualsIgnoreCaseAscii(charge.status, status)) {
            continue;
        }
        if (!descricao.empty() && ToLowerAscii(charge.descricao).find(descricao) == std::string::npos) {
            continue;
        }
        if ((de && charge.data < *de) || (ate && charge.data > *ate)) {
            continue;
        }
        // When either payment bound is given, unpaid charges are excluded.
        if (pagamentoDe || pagamentoAte) {
            auto paid = charge.pagamento.isObject()
                            ? ParseDateTimeBr(TextOfKey(charge.pagamento, "fmp_pagamento_data"))
                            : std::nullopt;
            if (!paid || (pagamentoDe && *paid < *pagamentoDe) || (pagamentoAte && *paid > *pagamentoAte)) {
                continue;
            }
        }
        records.push_back(chargeRecordLocked(charge));
    }
    return PagedList(std::move(records), call);
}

// Deletes a charge that has not been paid or refunded, and drops its autopay entry so payDue never
// looks for it.
Answer Platform::pixCancel(const ApiCall& call, int usuario, const std::string& id) {
    Charge* charge = nullptr;
    if (auto refused = requireCharge(call, usuario, id, charge)) {
        return *refused;
    }
    if (charge->status == "Liquidado") {
        return Erro(400, "Não é possível cancelar uma cobrança liquidada.");
    }
    if (charge->status == "Devolvido") {
        return Erro(400, "Não é possível cancelar uma cobrança devolvida.");
    }
    const std::int64_t gone = charge->idpk;
    // The pointer's offset from the start of charges_ gives its index for erase.
    charges_.erase(charges_.begin() + (charge - charges_.data()));
    std::erase_if(autopay_, [&](const auto& due) { return due.second == gone; });
    Value answer = Value::Object();
    // The id is answered as text; nextCharge_ is not lowered, so new charges do not take the freed
    // id.
    answer.add("fmp_idpk", std::to_string(gone));
    answer.add("status", "sucesso");
    return JsonAnswer(200, answer);
}

// Only charges with a payment record get a receipt, and refunded ones keep theirs, showing their
// status; the PDF bytes are returned base64-encoded.
Answer Platform::pixReceipt(const ApiCall& call, int usuario, const std::string& id) {
    Charge* charge = nullptr;
    if (auto refused = requireCharge(call, usuario, id, charge)) {
        return *refused;
    }
    if (!charge->pagamento.isObject()) {
        return Erro(400, "O comprovante só está disponível para cobranças pagas.");
    }
    const Value& p = charge->pagamento;
    Receipt receipt;
    receipt.title = "Comprovante de pagamento PIX";
    if (const Value* company = findBy("empresas", "emp_idpk", charge->empresa)) {
        receipt.subtitle = "Recebedor: " + TextOfKey(*company, "emp_nome_razaosocial") + " - CNPJ " +
                           FormatCpfCnpj(TextOfKey(*company, "emp_cnpj_cpf"));
    }
    const std::string documento = TextOfKey(p, "fmp_pagador_documento");
    // When formatting yields empty text, the document is shown as stored.
    const std::string formatted = FormatCpfCnpj(documento);
    receipt.fields = {
        {"Cobrança", std::to_string(charge->idpk)},
        {"Descrição", charge->descricao},
        {"Valor", MoneyBr(charge->cents)},
        {"Data do pagamento", TextOfKey(p, "fmp_pagamento_data")},
        {"Pagador", TextOfKey(p, "fmp_pagador_nome")},
        {"CPF/CNPJ", formatted.empty() ? documento : formatted},
        {"Banco", TextOfKey(p, "fmp_pagador_banco")},
        {"Agência", TextOfKey(p, "fmp_pagador_agencia")},
        {"Conta", TextOfKey(p, "fmp_pagador_conta") + " (" + TextOfKey(p, "fmp_pagador_conta_tipo") + ")"},
        {"ID da transação", TextOfKey(p, "fmp_pagamento_transacao_id")},
        {"Situação", charge->status},
    };
    receipt.footer = "Documento emitido pelo ambiente de testes (sandbox). Sem valor fiscal.";
    Value answer = Value::Object();
    answer.add("link_url", "");
    answer.add("file_name", "comprovante_pix_" + std::to_string(charge->idpk) + ".pdf");
    answer.add("file_base64", EncodeBase64Bytes(WriteReceiptPdf(receipt)));
    answer.add("status", "sucesso");
    return JsonAnswer(200, answer);
}

Answer Platform::pixRefund(const ApiCall& call, int usuario, const std::string& id) {
    // The id comes from the path, else the fmp_idpk parameter, else idpk; each step only fills a
    // still-empty value.
    std::string idText = id;
    for (const char* name : {"fmp_idpk", "idpk"}) {
        if (idText.empty()) {
            idText = Param(call, name);
        }
    }
    Charge* charge = nullptr;
    if (auto refused = requireCharge(call, usuario, idText, charge)) {
        return *refused;
    }
    std::string error;
    if (!refundLocked(*charge, &error)) {
        return Erro(400, error);
    }
    Value answer = Value::Object();
    answer.add("status", "sucesso");
    answer.add("mensagem", "Devolução realizada.");
    return JsonAnswer(200, answer);
}

// ---------------------------------------------------------------------------------------------
// Payer simulation

std::string Platform::randomAlnum(std::size_t length) {
    // Each character is drawn uniformly from these 62.
    static constexpr std::string_view kChars =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::uniform_int_distribution<std::size_t> pick(0, kChars.size() - 1);
    std::string out;
    for (std::size_t i = 0; i < length; ++i) {
        out += kChars[pick(random_)];
    }
    return out;
}

// Produces 32 hex digits in 8-4-4-4-12 groups, forcing the version-4 UUID layout: digit 12 is
// always 4 and digit 16 is one of 8, 9, a or b.
std::string Platform::randomUuid() {
    static constexpr std::string_view kHex = "0123456789abcdef";
    std::uniform_int_distribution<int> pick(0, 15);
    std::string out;
    for (int i = 0; i < 32; ++i) {
        if (i == 8 || i == 12 || i == 16 || i == 20) {
            out += '-';
        }
        int digit = pick(random_);
        if (i == 12) {
            digit = 4;
        } else if (i == 16) {
            digit = 8 + (digit & 3);
        }
        out += kHex[static_cast<std::size_t>(digit)];
    }
    return out;
}

// Builds a complete random payment record for the given amount; payLocked then overrides fields
// with any the caller gave.
Value Platform::generatedPayer(std::int64_t cents) {
    auto pickIndex = [&](std::size_t size) {
        return std::uniform_int_distribution<std::size_t>(0, size - 1)(random_);
    };
    auto digits = [&](int count) {
        std::string out;
        std::uniform_int_distribution<int> digit(0, 9);
        for (int i = 0; i < count; ++i) {
            out += static_cast<char>('0' + digit(random_));
        }
        return out;
    };
    // A CPF with valid check digits.
    std::string cpf = digits(9);
    // Each round weights the digits from size+1 down to 2 and appends (sum×10) mod 11, with 10
    // becoming 0; nine 1s give sum 54, 540 mod 11 = 1, then ten 1s give 65, 650 mod 11 = 1, so
    // "11111111111".
    for (int round = 0; round < 2; ++round) {
        int sum = 0;
        const int weight = static_cast<int>(cpf.size()) + 1;
        for (std::size_t i = 0; i < cpf.size(); ++i) {
            sum += (cpf[i] - '0') * (weight - static_cast<int>(i));
        }
        const int check = (sum * 10) % 11;
        cpf += static_cast<char>('0' + (check == 10 ? 0 : check));
    }
    const Bank& bank = kBanks[pickIndex(std::size(kBanks))];
    const DateTime now = Clock::localNow();
    char stamp[16];
    // Twelve digits, year through minute, which fit the 16-byte buffer with its terminator.
    std::snprintf(stamp, sizeof stamp, "%04d%02d%02d%02d%02d", now.year, now.month, now.day, now.hour,
                  now.minute);
    Value payer = Value::Object();
    payer.add("fmp_pagador_nome", kPayerNames[pickIndex(std::size(kPayerNames))]);
    payer.add("fmp_pagador_banco", bank.name);
    // Account numbers run from 10000 to 999999, then a dash and one check digit.
    payer.add("fmp_pagador_conta", std::to_string(10000 + pickIndex(990000)) + "-" + digits(1));
    payer.add("fmp_pagamento_data", FormatDateTimeFullBr(now));
    payer.add("fmp_pagador_agencia", digits(4));
    payer.add("fmp_pagador_link_url", "");
    payer.add("fmp_pagador_documento", cpf);
    payer.add("fmp_pagador_conta_tipo", kAccountTypes[pickIndex(std::size(kAccountTypes))]);
    // End-to-end identifier: "E", the payer bank's ISPB, the minute, eleven characters.
    payer.add("fmp_pagamento_transacao_id", std::string("E") + bank.ispb + stamp + randomAlnum(11));
    payer.add("fmp_cobranca_valor_recebido", Money(cents));
    return payer;
}

// Only a waiting charge can be paid. Given payer fields replace generated ones only for keys the
// generated record has, and only string or number values; other keys are ignored. A given received
// value is clamped to 0..kMaxAmount and rounded to cents, e.g. 50.5 becomes Money(5050).
bool Platform::payLocked(Charge& charge, const Value* payer, std::string* error) {
    if (charge.status != "Aguardando") {
        if (error) {
            *error = "A cobrança " + std::to_string(charge.idpk) + " não está aguardando pagamento.";
        }
        return false;
    }
    Value payment = generatedPayer(charge.cents);
    if (payer && payer->isObject()) {
        for (Member& member : payment.members()) {
            if (const Value* given = payer->find(member.name);
                given && (given->isString() || given->isNumber())) {
                const double received = std::clamp(json::RealOf(given), 0.0, kMaxAmount);
                member.value = member.name == "fmp_cobranca_valor_recebido"
                                   ? Money(std::llround(received * 100.0))
                                   : Value(json::TextOf(given));
            }
        }
    }
    charge.pagamento = std::move(payment);
    charge.status = "Liquidado";
    charge.alteracao = Clock::localNow();
    // A charge paid by hand leaves the autopay queue, so payDue does not try it again.
    std::erase_if(autopay_, [&](const auto& due) { return due.second == charge.idpk; });
    return true;
}

// Locks and defers to payLocked; error is optional and only set on failure.
bool Platform::pay(std::int64_t idpk, const Value* payer, std::string* error) {
    std::lock_guard lock(mutex_);
    Charge* charge = findCharge(idpk);
    if (!charge) {
        if (error) {
            *error = "Cobrança não encontrada.";
        }
        return false;
    }
    return payLocked(*charge, payer, error);
}

// Locks and defers to refundLocked, after the same not-found check as pay.
bool Platform::refund(std::int64_t idpk, std::string* error) {
    std::lock_guard lock(mutex_);
    Charge* charge = findCharge(idpk);
    if (!charge) {
        if (error) {
            *error = "Cobrança não encontrada.";
        }
        return false;
    }
    return refundLocked(*charge, error);
}

// Only a settled charge can be refunded; the refund time is the new change time.
bool Platform::refundLocked(Charge& charge, std::string* error) {
    if (charge.status != "Liquidado") {
        if (error) {
            *error = "Somente cobranças liquidadas podem ser devolvidas.";
        }
        return false;
    }
    charge.status = "Devolvido";
    charge.alteracao = Clock::localNow();
    charge.devolucao = FormatDateTimeFullBr(charge.alteracao);
    return true;
}

// Refused when any existing charge already has an id at or above idpk, or idpk is not positive:
// with charges 1 to 5, 6 is accepted and 5 is refused.
bool Platform::setNextChargeId(std::int64_t idpk) {
    std::lock_guard lock(mutex_);
    for (const Charge& charge : charges_) {
        if (charge.idpk >= idpk) {
            return false;
        }
    }
    if (idpk <= 0) {
        return false;
    }
    nextCharge_ = idpk;
    return true;
}

// Only charges created afterwards use the new delay; queued ones keep their deadlines.
void Platform::setAutopaySeconds(int seconds) {
    std::lock_guard lock(mutex_);
    autopaySeconds_ = seconds;
}

// Due ids are collected first because payLocked erases from autopay_, which would break a loop
// over it.
void Platform::payDue() {
    std::lock_guard lock(mutex_);
    const auto now = Clock::monotonic();
    std::vector<std::int64_t> due;
    for (const auto& [at, idpk] : autopay_) {
        if (at <= now) {
            due.push_back(idpk);
        }
    }
    for (std::int64_t idpk : due) {
        if (Charge* charge = findCharge(idpk)) {
            // A due charge that was removed is skipped and one already paid is refused by
            // payLocked.
            payLocked(*charge, nullptr, nullptr);
        }
    }
    // All due entries are dropped whether or not their payment went through.
    std::erase_if(autopay_, [&](const auto& entry) { return entry.first <= now; });
}

// Returns an empty string for an unknown id; otherwise the PNG is rendered once from the hash and
// cached until setBaseUrl clears it.
std::string Platform::qrPng(std::int64_t idpk) {
    std::lock_guard lock(mutex_);
    Charge* charge = findCharge(idpk);
    if (!charge) {
        return {};
    }
    if (charge->png.empty()) {
        ensureHash(*charge);
        charge->png = RenderQrPng(charge->hash);
    }
    return charge->png;
}

// Locked wrapper that gives nullopt for an unknown id.
std::optional<Value> Platform::chargeRecord(std::int64_t idpk) {
    std::lock_guard lock(mutex_);
    Charge* charge = findCharge(idpk);
    if (!charge) {
        return std::nullopt;
    }
    return chargeRecordLocked(*charge);
}

// Names of company, account and user stay empty when their records are missing; the hash is built
// first so the page can show it.
ChargeSummary Platform::summaryLocked(Charge& charge) {
    ensureHash(charge);
    ChargeSummary s;
    s.idpk = charge.idpk;
    if (const Value* company = findBy("empresas", "emp_idpk", charge.empresa)) {
        s.empresa = TextOfKey(*company, "emp_nome_fantasia");
    }
    if (const Value* conta = findBy("financeiro_contas", "fco_idpk", charge.conta)) {
        s.conta = TextOfKey(*conta, "fco_descricao");
    }
    if (const Value* user = findBy("usuarios", "usu_idpk", charge.usuario)) {
        s.usuario = TextOfKey(*user, "usu_nome");
    }
    s.data = FormatDateTimeFullBr(charge.data);
    s.cents = charge.cents;
    s.descricao = charge.descricao;
    s.status = charge.status;
    if (charge.pagamento.isObject()) {
        s.pagador = TextOfKey(charge.pagamento, "fmp_pagador_nome");
    }
    s.hash = charge.hash;
    s.linkQrcode = baseUrl_ + "/qrcode/" + std::to_string(charge.idpk) + ".png";
    return s;
}

std::optional<ChargeSummary> Platform::chargeSummary(std::int64_t idpk) {
    std::lock_guard lock(mutex_);
    Charge* charge = findCharge(idpk);
    if (!charge) {
        return std::nullopt;
    }
    return summaryLocked(*charge);
}

// Pointers are sorted instead of charges, so charges_ keeps its order; newest first, with equal
// dates ordered by higher id.
std::vector<ChargeSummary> Platform::chargeSummaries() {
    std::lock_guard lock(mutex_);
    std::vector<Charge*> order;
    for (Charge& charge : charges_) {
        order.push_back(&charge);
    }
    std::stable_sort(order.begin(), order.end(), [](const Charge* a, const Charge* b) {
        return a->data != b->data ? a->data > b->data : a->idpk > b->idpk;
    });
    std::vector<ChargeSummary> result;
    for (Charge* charge : order) {
        result.push_back(summaryLocked(*charge));
    }
    return result;
}

}  // namespace quenbal::sandbox
