// Login, logout, token renewal and the token check of the platform routes.
#include <gtest/gtest.h>

#include <chrono>

#include "common/clock.h"
#include "common/date_time.h"
#include "common/json_helpers.h"
#include "tests/sandbox/sandbox_fixture.h"

namespace quenbal::test {
namespace {

class LoginTest : public SandboxTest {};

// The address is sent in upper case, yet the answer must carry the lower-case stored address, so
// the e-mail is matched without regard to case; the password is matched with its case, as the
// refused cases below show.
TEST_F(LoginTest, AnswersTheSessionWithCompaniesAndPermissions) {
    Reply reply =
        post("/api/v1/Login/Logar", R"({"email":"CARLOS@mercadomendes.com.br","senha":"Quenbal@123"})");
    ASSERT_EQ(reply.status, 200) << reply.body;
    EXPECT_EQ(reply.text("status"), "sucesso");
    EXPECT_FALSE(reply.text("token").empty());
    EXPECT_EQ(reply.text("usu_email"), kCarlos);
    EXPECT_EQ(reply.integer("usu_idpk"), 2);

    // token_exp is local time, dd/mm/yyyy hh:mm:ss, one lifetime (60 minutes) ahead.
    auto expiry = ParseDateTimeBr(reply.text("token_exp"));
    ASSERT_TRUE(expiry) << reply.text("token_exp");
    // ahead is the expiry minus the time now. With a 60-minute lifetime it is 60 minutes less the
    // time the request took, and less up to a second, because the format drops fractions of a
    // second. The 58 to 61 window allows for that without accepting another lifetime.
    const auto ahead = expiry->toTimePoint() - Clock::now();
    EXPECT_GT(ahead, std::chrono::minutes(58));
    EXPECT_LT(ahead, std::chrono::minutes(61));

    const json::Value* links = reply.json.find("usuario_empresa");
    ASSERT_TRUE(links && links->isArray());
    ASSERT_EQ(links->size(), 3u);
    EXPECT_EQ(reply.integer("usuario_empresa[0].use_empresa_idpk"), 2);
    EXPECT_EQ(reply.integer("usuario_empresa[0].empresa[0].emp_idpk"), 2);
    EXPECT_EQ(reply.text("usuario_empresa[0].empresa[0].emp_nome_fantasia"), "Mercado Mendes");
    EXPECT_EQ(reply.text("usuario_empresa[0].usuario.usu_nome"), "Carlos Eduardo Mendes");
    // at answers null for an absent member, so the password member must be left out altogether,
    // not just blanked.
    EXPECT_EQ(reply.json.at("usuario_empresa[0].usuario.senha"), nullptr) << "no password in the answer";
    // Permissions are those of the link's user type in that company only.
    const json::Value* permissions = reply.json.at("usuario_empresa[0].usuario_tipo_permissao");
    ASSERT_TRUE(permissions && permissions->size() > 0);
    bool administrative = false;
    // Every permission entry must belong to company 2 and user type 2. administrative needs only
    // one entry among them that grants the administrative key with value 1.
    for (const json::Value& p : permissions->items()) {
        EXPECT_EQ(JsonGetInteger(&p, "upp_empresa_idpk"), 2);
        EXPECT_EQ(JsonGetInteger(&p, "upp_usuario_tipo_idpk"), 2);
        administrative |= JsonGetString(&p, "upp_funcionalidade_chave") == "FINTECH_ADMINISTRATIVO" &&
                          JsonGetInteger(&p, "upp_permissao") == 1;
    }
    EXPECT_TRUE(administrative);
}

// A null mensagem marks the malformed bodies, where any non-empty message is accepted. The other
// four share one wording, so a wrong password, an unknown address, a missing password and a
// password that differs only in case cannot be told apart.
TEST_F(LoginTest, RefusesWrongCredentialsAndBadBodiesWithAnEnvelope) {
    struct Case {
        const char* body;
        const char* mensagem;
    } cases[] = {
        {R"({"email":"carlos@mercadomendes.com.br","senha":"errada"})", "Usuário ou senha inválidos."},
        {R"({"email":"ninguem@example.com","senha":"Quenbal@123"})", "Usuário ou senha inválidos."},
        {R"({"email":"carlos@mercadomendes.com.br"})", "Usuário ou senha inválidos."},
        {R"({"email":"carlos@mercadomendes.com.br","senha":"quenbal@123"})", "Usuário ou senha inválidos."},
        {R"({"email": )", nullptr},
        {R"(["email"])", nullptr},
    };
    for (const Case& c : cases) {
        Reply reply = post("/api/v1/Login/Logar", c.body);
        EXPECT_EQ(reply.status, 400) << c.body;
        EXPECT_EQ(reply.text("status"), "erro") << c.body;
        EXPECT_FALSE(reply.text("mensagem").empty()) << c.body;
        if (c.mensagem) {
            EXPECT_EQ(reply.text("mensagem"), c.mensagem);
        }
        EXPECT_EQ(reply.json.find("token"), nullptr);
    }
}

TEST_F(LoginTest, TokenCheckedRoutesAnswer401ToMissingUnknownRevokedOrExpiredTokens) {
    const std::string live = login();
    // Two logins give two distinct tokens, so logging out the second must leave the first usable.
    const std::string revoked = login();
    ASSERT_EQ(post("/api/v1/Login/Logof", "", revoked).text("status"), "sucesso");
    const std::string target = "/api/v1/FinanceiroConta/FinanceiroConta?empresa_idpk=2";
    // This is checked before the loop so that the later 401 for the live token can only come from
    // expireTokens.
    ASSERT_EQ(get(target, live).status, 200);

    // The empty string makes the fixture send no Authorization header at all, so the missing-token
    // case sits beside a malformed token and a revoked one.
    for (const std::string& token : {std::string(), std::string("not-a-token"), revoked}) {
        Reply reply = get(target, token);
        EXPECT_EQ(reply.status, 401) << token;
        EXPECT_EQ(reply.reason, "Unauthorized");
        EXPECT_EQ(reply.text("status"), "erro");
    }
    server_->expireTokens();
    Reply expired = get(target, live);
    EXPECT_EQ(expired.status, 401);
    EXPECT_EQ(expired.reason, "Unauthorized");
}

TEST_F(LoginTest, RenewalReplacesTheToken) {
    const std::string old = login();
    Reply renewed = post("/api/v1/Login/RenovarToken", "", old);
    ASSERT_EQ(renewed.text("status"), "sucesso") << renewed.body;
    const std::string token = renewed.text("token");
    EXPECT_FALSE(token.empty());
    // The new token must differ, and the last two requests show that renewal invalidates the old
    // token rather than leaving it valid beside the new one.
    EXPECT_NE(token, old);
    EXPECT_TRUE(ParseDateTimeBr(renewed.text("token_exp")));
    EXPECT_EQ(get("/api/v1/FinanceiroConta/FinanceiroConta?empresa_idpk=2", token).status, 200);
    EXPECT_EQ(get("/api/v1/FinanceiroConta/FinanceiroConta?empresa_idpk=2", old).status, 401);
}

class ShortTokenTest : public SandboxTest {
  protected:
    // The fixture's SetUp reads this when it builds the server, so the one-minute lifetime is in
    // force from the first login.
    sandbox::Options options() const override {
        sandbox::Options o;
        o.tokenLifetimeMinutes = 1;
        return o;
    }
};

TEST_F(ShortTokenTest, TokensExpireWithTheConfiguredLifetime) {
    const std::string token = login();
    ASSERT_EQ(get("/api/v1/FinanceiroConta/FinanceiroConta?empresa_idpk=2", token).status, 200);
    // 61 seconds ahead is one second past the configured 60-second lifetime, so the token that
    // just worked must now be refused.
    auto clock = std::make_shared<FixedClock>(Clock::now() + std::chrono::seconds(61));
    Clock::setInstance(clock);
    // The status is kept in a variable so that setInstance is called with null again before the
    // expectation, which limits the fixed clock to this one request.
    const int status = get("/api/v1/FinanceiroConta/FinanceiroConta?empresa_idpk=2", token).status;
    Clock::setInstance(nullptr);
    EXPECT_EQ(status, 401);
}

}  // namespace
}  // namespace quenbal::test
