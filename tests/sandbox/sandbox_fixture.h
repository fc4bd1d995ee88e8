// A sandbox started in-process on a free port, and small HTTP helpers for talking to it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/json.h"
#include "sandbox/sandbox_server.h"

namespace quenbal::test {

inline constexpr const char* kCarlos = "carlos@mercadomendes.com.br";  // three companies
inline constexpr const char* kAna = "ana@padariaboavista.com.br";      // one company
inline constexpr const char* kSenha = "Quenbal@123";

struct Reply {
    bool answered = false;  // false: no HTTP answer at all (connection dropped, time-out)
    int status = 0;
    std::string reason;
    std::string body;
    std::string contentType;
    json::Value json;  // the parsed body; null when it is not JSON

    std::string text(std::string_view path) const;
    int integer(std::string_view path) const;
};

class SandboxTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    virtual sandbox::Options options() const { return {}; }

    Reply get(const std::string& target, const std::string& token = {}, int timeoutMs = 10000);
    Reply post(const std::string& target, const std::string& body, const std::string& token = {},
               int timeoutMs = 10000);
    Reply del(const std::string& target, const std::string& token = {});
    // Logs in through the API and answers the token.
    std::string login(const std::string& email = kCarlos);
    // Creates a charge of company 2 on account 202 and answers its identifier.
    int createCharge(const std::string& token, const std::string& valor = "12.50",
                     const std::string& query = "empresa_idpk=2&filial_idpk=0&gerar_link_compartilhamento=S");

    std::unique_ptr<sandbox::SandboxServer> server_;
};

}  // namespace quenbal::test
