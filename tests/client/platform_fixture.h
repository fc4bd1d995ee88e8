// The sandbox platform in-process for the client library's tests: one server per test suite,
// reset before every test, with the environments and the login cache pointed at test folders.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/api.h"
#include "common/endpoints.h"
#include "sandbox/sandbox_server.h"
#include "tests/support/temp_dir.h"

namespace quenbal::test {

inline constexpr const char* kAnaEmail = "ana@padariaboavista.com.br";
inline constexpr const char* kCarlosEmail = "carlos@mercadomendes.com.br";
inline constexpr const char* kSenha = "Quenbal@123";

class PlatformTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        server_ = new sandbox::SandboxServer();
        server_->start();
    }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }

    void SetUp() override {
        server_->reset();
        Endpoints endpoints = DefaultEndpoints();
        endpoints.apiSandbox = server_->baseUrl();
        endpoints.apiProducao = server_->baseUrl();
        SetCurrentEndpoints(endpoints);
    }
    void TearDown() override { SetCurrentEndpoints(DefaultEndpoints()); }

    static sandbox::SandboxServer& server() { return *server_; }

    // Requests after the last clear, as "METHOD path?query".
    static std::vector<std::string> Lines() {
        std::vector<std::string> out;
        for (const auto& r : server_->requests()) {
            out.push_back(r.method + " " + r.path + (r.query.empty() ? "" : "?" + r.query));
        }
        return out;
    }

    std::shared_ptr<talvenor::api::IResponseLogar> LogIn(talvenor::api::TTalvenorApi& api,
                                                         const std::string& email = kAnaEmail,
                                                         const std::string& senha = kSenha) {
        return api.Login().Logar(talvenor::api::TLogarParams::New()->setEmail(email)->setSenha(senha));
    }

    TempDir data_;
    ScopedEnv dataHome_{"XDG_DATA_HOME", data_.path().string()};

  private:
    static inline sandbox::SandboxServer* server_ = nullptr;
};

}  // namespace quenbal::test
