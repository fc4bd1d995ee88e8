// The in-memory payments platform behind the sandbox: users, companies, accounts, tokens, PIX
// charges, push registrations and the other registries, loaded from a seed file. It knows nothing
// of HTTP: the server hands it decoded calls and writes back the answers it returns.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "common/date_time.h"
#include "common/json.h"
#include "sandbox/answers.h"

namespace quenbal::sandbox {

// What the payer page lists about one charge.
struct ChargeSummary {
    std::int64_t idpk = 0;
    std::string empresa;
    std::string conta;
    std::string usuario;
    std::string data;
    std::int64_t cents = 0;
    std::string descricao;
    std::string status;
    std::string pagador;
    std::string hash;
    std::string linkQrcode;
};

struct EntityRoute;

class Platform {
  public:
    // Throws std::runtime_error when the seed file is missing or is not a JSON object.
    explicit Platform(std::filesystem::path seedFile, int tokenLifetimeMinutes = 60);

    // Where this platform is reached ("http://127.0.0.1:PORT"); links in answers start with it.
    void setBaseUrl(std::string baseUrl);
    // Back to the seed: charges, tokens and push registrations as the file has them.
    void reset();

    Answer handle(const ApiCall& call);

    // Payer simulation. `payer` may override any fmp_pagador_* member of the generated payment.
    // False, with the reason in `error`, when the charge does not exist or is not waiting.
    bool pay(std::int64_t idpk, const json::Value* payer, std::string* error);
    bool refund(std::int64_t idpk, std::string* error);

    // Every charge created from now on is paid `seconds` after creation (0: at once; negative: off).
    void setAutopaySeconds(int seconds);
    // Pays the charges whose automatic payment is due; called by the server's timer.
    void payDue();

    // The identifier the next charge gets (identifiers beyond 32 bits exist on the platform);
    // false when it is not above every identifier in use.
    bool setNextChargeId(std::int64_t idpk);

    void setTokenLifetimeMinutes(int minutes);
    // Makes every token issued so far expired.
    void expireTokens();
    // A valid token for the user with this e-mail, as a login would give; empty when unknown.
    std::string issueToken(const std::string& email);
    // Gives the seed user with this e-mail another password until the next reset and ends the
    // user's sessions (their tokens are refused from then on); false when there is no such user.
    bool setPassword(const std::string& email, const std::string& senha);

    // PNG of the charge's QR code; empty when the charge does not exist.
    std::string qrPng(std::int64_t idpk);
    // The full query record of a charge, as GET answers it.
    std::optional<json::Value> chargeRecord(std::int64_t idpk);
    std::optional<ChargeSummary> chargeSummary(std::int64_t idpk);
    // Newest first.
    std::vector<ChargeSummary> chargeSummaries();

  private:
    struct Charge {
        std::int64_t idpk = 0;
        int empresa = 0;
        std::string filial = "0";
        int conta = 0;
        std::string contaTexto;  // the account identifier as the request named it
        int usuario = 0;
        std::int64_t cents = 0;
        std::string descricao;
        std::string status = "Aguardando";
        DateTime data;
        DateTime alteracao;
        std::string txid;
        std::string chave;
        std::string hash;
        bool shareLink = false;
        json::Value extra = json::Value::Object();  // other fmp_ members as the request sent them
        json::Value pagamento;                      // null until paid
        std::string devolucao;
        std::string png;
    };
    struct Token {
        int usuario = 0;
        std::chrono::system_clock::time_point expires;
    };
    void loadSeedLocked();
    // Answers 401 unless the call carries a live token; fills `usuario` when it does.
    std::optional<Answer> authenticate(const ApiCall& call, int& usuario) const;
    std::string newTokenLocked(int usuario);
    std::string tokenExpiryText(std::chrono::system_clock::time_point expires) const;

    Answer login(const ApiCall& call);
    Answer logout(const ApiCall& call);
    Answer renewToken(const ApiCall& call);
    Answer aplicativo(const ApiCall& call);
    Answer sistema(const ApiCall& call);
    Answer usuarios(const ApiCall& call, int usuario);
    Answer pixCreate(const ApiCall& call, int usuario);
    Answer pixRead(const ApiCall& call, int usuario, const std::string& id);
    Answer pixCancel(const ApiCall& call, int usuario, const std::string& id);
    Answer pixReceipt(const ApiCall& call, int usuario, const std::string& id);
    Answer pixRefund(const ApiCall& call, int usuario, const std::string& id);
    Answer pushAdd(const ApiCall& call, int usuario);
    Answer pushRemove(const ApiCall& call, int usuario);
    Answer pushList(const ApiCall& call, int usuario);
    Answer entity(const EntityRoute& route, const ApiCall& call, int usuario, const std::string& id);

    // Company access: answers the 400 error when the user has no link to the company named by the
    // call's empresa_idpk (or it is missing); fills `empresa` otherwise.
    std::optional<Answer> requireEmpresa(const ApiCall& call, int usuario, int& empresa) const;
    // Company access as above, then the charge `id` of that company; answers "Cobrança não
    // encontrada." for an unknown identifier or another company's charge.
    std::optional<Answer> requireCharge(const ApiCall& call, int usuario, const std::string& id,
                                        Charge*& charge);
    bool linked(int usuario, int empresa) const;
    std::vector<int> empresasOf(int usuario) const;

    json::Value& collection(const std::string& name);
    const json::Value* findBy(const std::string& collectionName, const char* key, int value) const;
    json::Value userRecord(const json::Value& user) const;
    json::Value permissions(int empresa, int tipo, bool withFilial) const;
    json::Value linkRecord(const json::Value& link, bool forLogin) const;
    std::string completeUrl(const std::string& value) const;

    Charge* findCharge(std::int64_t idpk);
    void ensureHash(Charge& charge);
    json::Value chargeRecordLocked(Charge& charge);
    ChargeSummary summaryLocked(Charge& charge);
    bool payLocked(Charge& charge, const json::Value* payer, std::string* error);
    bool refundLocked(Charge& charge, std::string* error);
    json::Value generatedPayer(std::int64_t cents);
    std::string randomAlnum(std::size_t length);
    std::string randomUuid();

    std::filesystem::path seedFile_;
    mutable std::mutex mutex_;
    std::string baseUrl_;
    json::Value seed_;  // the file as read
    json::Value data_;  // the live copy
    std::vector<Charge> charges_;
    std::int64_t nextCharge_ = 1;
    std::map<std::string, Token> tokens_;
    int tokenLifetimeMinutes_ = 60;
    int autopaySeconds_ = -1;
    std::vector<std::pair<std::chrono::steady_clock::time_point, std::int64_t>> autopay_;
    std::mt19937_64 random_;
};

}  // namespace quenbal::sandbox
