/*
 * Exercises the login flow of TTalvenorApi against the sandbox platform fixture of PlatformTest.
 * The areas covered are the login cache file kept per user and per environment, its permissions
 * and stored password digest, expiry through the replaceable Clock, logout, token renewal and
 * recovery after 401 answers. Each test logs in through LogIn, then inspects the fixture's
 * recorded requests (requests, Lines) and the cache file under the data folder. Most tests clear
 * the request log just before the step whose traffic they check, so earlier logins do not show up
 * in the expected lists.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <thread>

#include "client/api.h"
#include "common/clock.h"
#include "common/json_helpers.h"
#include "tests/client/platform_fixture.h"

namespace quenbal::test {
namespace {

using talvenor::api::TTalvenorAmbiente;
using talvenor::api::TTalvenorApi;
namespace fs = std::filesystem;

class Login : public PlatformTest {
  protected:
    // Builds <data>/talvenorSDK/<email>/<name>. "S_login.json" is the sandbox file and
    // "P_login.json" the production one, as the environment test below checks.
    fs::path CacheFile(const char* name = "S_login.json", const std::string& email = kAnaEmail) const {
        return data_.path() / "talvenorSDK" / email / name;
    }
    // The parse result is dereferenced without a check, so this is only used where the cache is
    // expected to hold valid JSON.
    json::Value ReadCache() const { return *json::Parse(ReadTextFile(CacheFile())); }
    void WriteCache(const json::Value& value) const { WriteTextFile(CacheFile(), json::WriteCompact(value)); }
};

TEST_F(Login, SecondLoginIsAnsweredFromTheCacheWithoutARequest) {
    TTalvenorApi api(TTalvenorAmbiente::amSandbox);
    const auto first = LogIn(api);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->Obj().Status, "sucesso");
    ASSERT_NE(first->GetResponse(), nullptr);
    const std::string token = api.Login().Token();
    EXPECT_FALSE(token.empty());

    // Clearing the log here lets the empty request list below show that the second login sent
    // nothing.
    server().clearRequests();
    TTalvenorApi again(TTalvenorAmbiente::amSandbox);
    const auto second = LogIn(again);
    ASSERT_TRUE(second);
    // A null HTTP response marks an answer built from the cache rather than one that came from the
    // platform.
    EXPECT_EQ(second->GetResponse(), nullptr);
    EXPECT_EQ(second->Obj().Status, "sucesso");
    EXPECT_EQ(second->Obj().Usu_email, kAnaEmail);
    EXPECT_EQ(again.Login().Token(), token);
    EXPECT_TRUE(server().requests().empty());
}

TEST_F(Login, CacheIsOwnerOnlyAndHoldsNoPassword) {
    TTalvenorApi api(TTalvenorAmbiente::amSandbox);
    ASSERT_TRUE(LogIn(api));
    ASSERT_TRUE(fs::exists(CacheFile()));
    // Only the owner may read and write the file, and only the owner may use its folder, because
    // the file holds the session token.
    EXPECT_EQ(fs::status(CacheFile()).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fs::status(CacheFile().parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);
    const std::string text = ReadTextFile(CacheFile());
    EXPECT_EQ(text.find(kSenha), std::string::npos);
    EXPECT_EQ(text.find("UXVlbmJhbEAxMjM="), std::string::npos);  // nor its base64
    const auto parsed = json::Parse(text);
    ASSERT_TRUE(parsed);
    // The stored "senha" is a digest that SenhaConfere checks against the typed password; neither
    // the password nor its base64 form appears in the text.
    EXPECT_TRUE(talvenor::api::TTalvenorLogin::SenhaConfere(JsonGetString(&*parsed, "senha"), kSenha));
}

TEST_F(Login, ADifferentPasswordGoesToTheServerAndUpdatesTheCacheMemberByMember) {
    TTalvenorApi api(TTalvenorAmbiente::amSandbox);
    ASSERT_TRUE(LogIn(api));
    json::Value cache = ReadCache();
    // A digest of some other password makes the cache reject the typed one and forces a platform
    // login. The stale token and the extra member show that the rewrite updates members in place
    // rather than replacing the file.
    JsonSetString(&cache, "senha", talvenor::api::TTalvenorLogin::DigestSenha("outra senha"));
    JsonSetString(&cache, "token", "old-token");
    cache.add("membro_antigo", "fica");
    WriteCache(cache);

    server().clearRequests();
    TTalvenorApi again(TTalvenorAmbiente::amSandbox);
    const auto answer = LogIn(again);
    ASSERT_TRUE(answer && answer->GetResponse());
    // Exactly one request, the login, shows that the cache was not used.
    EXPECT_EQ(Lines(), std::vector<std::string>{"POST /api/v1/Login/Logar"});
    const json::Value updated = ReadCache();
    EXPECT_EQ(JsonGetString(&updated, "membro_antigo"), "fica");
    EXPECT_EQ(JsonGetString(&updated, "token"), again.Login().Token());
    EXPECT_NE(JsonGetString(&updated, "token"), "old-token");
    EXPECT_TRUE(talvenor::api::TTalvenorLogin::SenhaConfere(JsonGetString(&updated, "senha"), kSenha));
}

TEST_F(Login, AnOldBase64PasswordOrABrokenCacheMeansAServerLogin) {
    TTalvenorApi api(TTalvenorAmbiente::amSandbox);
    ASSERT_TRUE(LogIn(api));
    // A password stored in the old base64 form and a file that is not JSON are both treated as
    // having no cache: one platform login follows, then a new, valid file is written.
    for (const std::string& broken : {std::string("base64"), std::string("not json")}) {
        if (broken == "base64") {
            json::Value cache = ReadCache();
            JsonSetString(&cache, "senha", "UXVlbmJhbEAxMjM=");
            WriteCache(cache);
        } else {
            WriteTextFile(CacheFile(), "{ broken");
        }
        server().clearRequests();
        TTalvenorApi again(TTalvenorAmbiente::amSandbox);
        ASSERT_TRUE(LogIn(again)) << broken;
        EXPECT_EQ(server().requests().size(), 1u) << broken;
        EXPECT_TRUE(json::Parse(ReadTextFile(CacheFile()))) << broken;  // rewritten whole
    }
}

TEST_F(Login, ExpiredCacheIsDeletedAndTheLoginGoesToTheServer) {
    TTalvenorApi api(TTalvenorAmbiente::amSandbox);
    ASSERT_TRUE(LogIn(api));
    // Moving the clock three hours ahead makes the cached login count as expired.
    const auto later = std::make_shared<FixedClock>(Clock::now() + std::chrono::hours(3));
    Clock::setInstance(later);
    server().clearRequests();
    TTalvenorApi again(TTalvenorAmbiente::amSandbox);
    const auto answer = LogIn(again);
    // The fixed clock is removed before any ASSERT runs, so a failing assertion cannot leave it in
    // place for later tests.
    Clock::setInstance(nullptr);
    ASSERT_TRUE(answer);
    EXPECT_NE(answer->GetResponse(), nullptr);
    EXPECT_EQ(server().requests().size(), 1u);
}

TEST_F(Login, EachEnvironmentHasItsOwnCacheFile) {
    TTalvenorApi sandbox(TTalvenorAmbiente::amSandbox);
    ASSERT_TRUE(LogIn(sandbox));
    EXPECT_TRUE(fs::exists(CacheFile("S_login.json")));
    EXPECT_FALSE(fs::exists(CacheFile("P_login.json")));

    server().clearRequests();
    // The same e-mail and password in another environment still go to the server, because the
    // cache file name carries the environment prefix.
    TTalvenorApi production(TTalvenorAmbiente::amProducao);
    ASSERT_TRUE(LogIn(production));
    EXPECT_EQ(server().requests().size(), 1u);  // the sandbox cache does not answer production
    EXPECT_TRUE(fs::exists(CacheFile("P_login.json")));
}

// A refused token is dropped with its cache file; the session logs in once more at the platform
// with the credentials it holds and the request is sent again: the caller sees the answer.
TEST_F(Login, UnauthorizedAnswerDropsTheTokenAndItsCacheAndTheSessionLogsInAgain) {
    TTalvenorApi api(TTalvenorAmbiente::amSandbox);
    ASSERT_TRUE(LogIn(api));
    const std::string refused = api.Login().Token();
    // The fixture now rejects every token it issued, so the next GET gets a 401.
    server().expireTokens();
    server().clearRequests();
    const auto answer = api.FinanceiroMovimento().Pix().Get(
        talvenor::api::TFinanceiroMovimentoPixInstantaneoGet::New()->setIdpk("1")->setEmpresaIdpk("1"));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->Obj().Status, "sucesso");
    // The expected traffic is the refused GET, one login with the credentials the session holds,
    // then the same GET again with the new token. The paging defaults registro_inicial=0 and
    // qtde_registros=10 are added by the client.
    EXPECT_EQ(Lines(), (std::vector<std::string>{"GET "
                                                 "/api/v1/FinanceiroMovimento/PixInstantaneo/"
                                                 "1?empresa_idpk=1&registro_inicial=0&qtde_registros=10",
                                                 "POST /api/v1/Login/Logar",
                                                 "GET "
                                                 "/api/v1/FinanceiroMovimento/PixInstantaneo/"
                                                 "1?empresa_idpk=1&registro_inicial=0&qtde_registros=10"}));
    EXPECT_FALSE(api.Login().Token().empty());
    EXPECT_NE(api.Login().Token(), refused);
    // The new token is also stored in the cache, so a later process starts from it.
    const json::Value cache = ReadCache();
    EXPECT_EQ(JsonGetString(&cache, "token"), api.Login().Token());
}

// The way back from a refused token, for every request of a session: one new login per streak of
// 401 answers, the request repeated once; a session the platform no longer takes is told once and
// sends nothing more until the next login.
TEST_F(Login, ARefusedTokenCostsOneNewLoginAndARefusedLoginEndsTheSessionOnce) {
    const std::string contas =
        "GET /api/v1/FinanceiroConta/FinanceiroConta?empresa_idpk=1&registro_inicial=0&qtde_registros=10";
    const std::string logar = "POST /api/v1/Login/Logar";
    const auto listar = [](TTalvenorApi& api) {
        const auto params = talvenor::api::TFinanceiroContaGet::New();
        params->setEmpresaIdpk("1");
        return api.FinanceiroConta().Get(params);
    };
    // Each case injects a fault after a login answered from the cache, then lists the requests and
    // status expected from two calls in a row and how many times the expiry callback fires.
    struct Case {
        const char* name;
        std::function<void(TTalvenorApi&)> fault;  // after the login, before the first request
        std::vector<std::string> first;            // requests of the first call
        const char* firstStatus;
        std::vector<std::string> second;  // requests of a second call
        const char* secondStatus;         // "" when it is not sent
        int expiradas;                    // times the session's end was told
    };
    // In the first case every token is expired: the first call recovers with one login and the
    // second needs none. In the second, the fault answers two GETs with 401, so the repeat after
    // the new login also fails with "erro"; the next call starts a new streak, logs in again and
    // succeeds. In the third, the new login itself is refused, so the callback fires once and the
    // second call sends nothing and returns null.
    const Case cases[] = {
        {"the platform forgot every token (a restart)",
         [](TTalvenorApi&) { server().expireTokens(); },
         {contas, logar, contas},
         "sucesso",
         {contas},
         "sucesso",
         0},
        {"two 401 answers in a row",
         [](TTalvenorApi&) {
             server().addFault(
                 sandbox::Fault{"/api/v1/FinanceiroConta", "GET", 2, sandbox::FaultKind::Unauthorized});
         },
         {contas, logar, contas},
         "erro",
         {logar, contas},
         "sucesso",
         0},
        {"the password changed on the web",
         [](TTalvenorApi&) { ASSERT_TRUE(server().setPassword(kAnaEmail, "Trocada@1")); },
         {contas, logar},
         "erro",
         {},
         "",
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Resets the fixture so that tokens, faults and passwords from the previous case do not
        // carry over; the cache folder is removed at the end of each case for the same reason.
        server().reset();
        // Answered from the cache of an earlier run, as after a restart of the program.
        {
            TTalvenorApi earlier(TTalvenorAmbiente::amSandbox);
            ASSERT_TRUE(LogIn(earlier));
        }
        TTalvenorApi api(TTalvenorAmbiente::amSandbox);
        std::vector<std::string> expiradas;
        api.Login().SetOnSessaoExpirada([&](const std::string& email) { expiradas.push_back(email); });
        const auto cached = LogIn(api);
        ASSERT_TRUE(cached);
        // The session starts from the cache, so the platform has not checked its token during this
        // run.
        EXPECT_EQ(cached->GetResponse(), nullptr);
        c.fault(api);
        server().clearRequests();
        const auto first = listar(api);
        ASSERT_TRUE(first);
        EXPECT_EQ(first->Obj().Status, c.firstStatus);
        EXPECT_EQ(Lines(), c.first);
        server().clearRequests();
        const auto second = listar(api);
        // The second call must return null exactly when the case gives no status for it.
        EXPECT_EQ(second != nullptr, *c.secondStatus != '\0');
        if (second) {
            EXPECT_EQ(second->Obj().Status, c.secondStatus);
        }
        EXPECT_EQ(Lines(), c.second);
        EXPECT_EQ(expiradas, std::vector<std::string>(c.expiradas, kAnaEmail));
        // SessaoExpirada reports true only in the case where the expiry callback fired.
        EXPECT_EQ(api.Login().SessaoExpirada(), c.expiradas > 0);
        fs::remove_all(data_.path() / "talvenorSDK");
    }
}

// Tasks refused at once log in once: the others repeat with the new token.
TEST_F(Login, TasksRefusedTogetherShareOneNewLogin) {
    TTalvenorApi api(TTalvenorAmbiente::amSandbox);
    ASSERT_TRUE(LogIn(api));
    server().expireTokens();
    server().clearRequests();
    // Four threads hit the refused token at the same time. Only one of them may log in, and the
    // others must repeat their request with the token it obtained.
    std::vector<std::thread> tasks;
    std::atomic<int> sucessos{0};
    for (int n = 0; n < 4; ++n) {
        tasks.emplace_back([&] {
            const auto params = talvenor::api::TFinanceiroContaGet::New();
            params->setEmpresaIdpk("1");
            const auto answer = api.FinanceiroConta().Get(params);
            // The counter is atomic because every thread adds to it.
            sucessos += answer && answer->Obj().Status == "sucesso" ? 1 : 0;
        });
    }
    for (auto& task : tasks) {
        task.join();
    }
    EXPECT_EQ(sucessos.load(), 4);
    int logins = 0;
    for (const std::string& line : Lines()) {
        logins += line == "POST /api/v1/Login/Logar" ? 1 : 0;
    }
    EXPECT_EQ(logins, 1);
}

// Leaving ends the session: no request logs the user in again behind the screens.
TEST_F(Login, AfterLogoutNothingLogsInAgain) {
    TTalvenorApi api(TTalvenorAmbiente::amSandbox);
    ASSERT_TRUE(LogIn(api));
    ASSERT_TRUE(api.Login().Logof());
    server().clearRequests();
    const auto params = talvenor::api::TFinanceiroContaGet::New();
    params->setEmpresaIdpk("1");
    // After logout, the request is refused locally: Get returns null and nothing reaches the
    // server.
    EXPECT_FALSE(api.FinanceiroConta().Get(params));
    EXPECT_TRUE(server().requests().empty());
}

TEST_F(Login, LogoutWithoutNetworkKeepsTheLogin) {
    TTalvenorApi api(TTalvenorAmbiente::amSandbox);
    ASSERT_TRUE(LogIn(api));
    const std::string token = api.Login().Token();
    Endpoints unreachable = CurrentEndpoints();
    // Points the sandbox at a loopback port where nothing is expected to listen, so the logout
    // request cannot be delivered.
    unreachable.apiSandbox = "http://127.0.0.1:1";
    SetCurrentEndpoints(unreachable);
    std::vector<std::string> errors;
    api.SetOnInternalError(
        [&](const talvenor::api::TTalvenorComponent*, const std::string& e) { errors.push_back(e); });
    // A logout that fails reports one internal error and keeps both the token and the cache, so
    // the user stays logged in.
    EXPECT_FALSE(api.Login().Logof());
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_EQ(api.Login().Token(), token);
    EXPECT_TRUE(fs::exists(CacheFile()));
}

TEST_F(Login, LogoutEndsTheSessionOnThePlatformAndDropsTheCache) {
    TTalvenorApi api(TTalvenorAmbiente::amSandbox);
    ASSERT_TRUE(LogIn(api));
    const std::string token = api.Login().Token();
    const auto answer = api.Login().Logof();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->Obj().Status, "sucesso");
    // A successful logout deletes the cache file and clears the token held in memory.
    EXPECT_FALSE(fs::exists(CacheFile()));
    EXPECT_TRUE(api.Login().Token().empty());
    const auto requests = server().requests();
    // The logout request carries the token being ended as its Bearer credential.
    EXPECT_EQ(requests.back().header("Authorization"), "Bearer " + token);
}

TEST_F(Login, RefusedLoginReturnsTheAnswerAndWritesNoCache) {
    TTalvenorApi api(TTalvenorAmbiente::amSandbox);
    const auto answer = LogIn(api, kAnaEmail, "errada");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->Obj().Status, "erro");
    // A refused login carries no token, and no cache file is written for it.
    EXPECT_FALSE(answer->Obj().Token.size());
    EXPECT_TRUE(api.Login().Token().empty());
    EXPECT_FALSE(fs::exists(CacheFile()));
    // The login body holds exactly what was typed, without "sistema_idpk".
    EXPECT_EQ(server().requests().back().body, R"({"email":"ana@padariaboavista.com.br","senha":"errada"})");
    // The login request is sent without an Authorization header.
    EXPECT_EQ(server().requests().back().header("Authorization"), "");
}

TEST_F(Login, MessagesOfRequestsThatAreNotSent) {
    TTalvenorApi api(TTalvenorAmbiente::amSandbox);
    std::vector<std::string> errors;
    api.SetOnInternalError(
        [&](const talvenor::api::TTalvenorComponent*, const std::string& e) { errors.push_back(e); });

    // A blank e-mail, a renewal with no login, an authenticated call with no token, and incomplete
    // company requests are each refused locally. Each reports one message, in this order, and none
    // of them sends anything.
    EXPECT_FALSE(LogIn(api, "   ", kSenha));
    EXPECT_FALSE(api.Login().RenovarToken());
    EXPECT_FALSE(api.FinanceiroMovimento().Pix().Get(
        talvenor::api::TFinanceiroMovimentoPixInstantaneoGet::New()->setIdpk("1")));
    EXPECT_FALSE(api.Empresa().Delete("  "));
    EXPECT_FALSE(api.Empresa().Put(talvenor::api::TEmpresaPut::New()));
    EXPECT_FALSE(api.Empresa().Post(talvenor::api::TEmpresaPost::New()));
    EXPECT_EQ(errors,
              (std::vector<std::string>{
                  "Para efetuar o login, você precisa informar sua conta de email.",
                  "Desculpe, você não pode renovar seu login pois ele expirou.",
                  "Para utilizar este recurso você precisa estar autenticado na API.",
                  "Código da empresa não informado.",
                  "Código único da empresa não informado.",
                  "Atenção, para cadastrar uma nova empresa, você precisa informar um ou mais usuários.",
              }));
    EXPECT_TRUE(server().requests().empty());

    // Creating a charge is not token-checked: it goes out with a bare "Bearer " and gets the 401.
    const auto create = api.FinanceiroMovimento().Pix().Post(
        talvenor::api::TFinanceiroMovimentoPixInstantaneoPost::New()->setEmpresaIdpk("1"));
    ASSERT_TRUE(create);
    ASSERT_EQ(server().requests().size(), 1u);
    // The session has an empty token, so the recorded header holds only the scheme name.
    EXPECT_EQ(server().requests()[0].header("Authorization"), "Bearer");
    EXPECT_EQ(create->GetResponse()->StatusCode, 401);
}

TEST_F(Login, TokenRenewalUpdatesTokenAndCache) {
    TTalvenorApi api(TTalvenorAmbiente::amSandbox);
    ASSERT_TRUE(LogIn(api));
    const std::string before = api.Login().Token();
    const auto renewed = api.Login().RenovarToken();
    ASSERT_TRUE(renewed);
    EXPECT_EQ(renewed->Obj().Status, "sucesso");
    // Renewal gets a new token from the platform and also writes it to the cache.
    EXPECT_NE(api.Login().Token(), before);
    const auto cache = json::Parse(ReadTextFile(CacheFile()));
    ASSERT_TRUE(cache);
    EXPECT_EQ(JsonGetString(&*cache, "token"), api.Login().Token());
}

// After a login answered from the cache, a renewal must keep the password that unlocked the file:
// the next login with that password is still answered locally.
TEST_F(Login, RenewalAfterACacheLoginKeepsTheCacheUsable) {
    {
        TTalvenorApi first(TTalvenorAmbiente::amSandbox);
        ASSERT_TRUE(LogIn(first));
    }
    TTalvenorApi cached(TTalvenorAmbiente::amSandbox);
    server().clearRequests();
    ASSERT_TRUE(LogIn(cached));
    // No request was sent: this session's password was accepted by the cache login alone.
    ASSERT_TRUE(server().requests().empty());
    const auto renewed = cached.Login().RenovarToken();
    ASSERT_TRUE(renewed);
    EXPECT_EQ(renewed->Obj().Status, "sucesso");
    const json::Value stored = ReadCache();
    // The renewal rewrote the cache with a digest of the password that opened it, so that password
    // still unlocks the file.
    EXPECT_TRUE(talvenor::api::TTalvenorLogin::SenhaConfere(JsonGetString(&stored, "senha"), kSenha));

    server().clearRequests();
    TTalvenorApi again(TTalvenorAmbiente::amSandbox);
    const auto answer = LogIn(again);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->GetResponse(), nullptr);
    EXPECT_EQ(again.Login().Token(), cached.Login().Token());
    EXPECT_TRUE(server().requests().empty());
}

// One facade, two users: A logs in at the platform, B is answered from B's cache, then the session
// is renewed. B's cache must still open only with B's password, never with A's.
TEST_F(Login, OneUsersPasswordNeverUnlocksAnothersCache) {
    constexpr const char* kSenhaAna = "Ana-tem-outra-senha";
    // Giving the two users different passwords makes any mix-up between their caches detectable.
    ASSERT_TRUE(server().setPassword(kAnaEmail, kSenhaAna));
    {
        TTalvenorApi carlos(TTalvenorAmbiente::amSandbox);
        ASSERT_TRUE(LogIn(carlos, kCarlosEmail, kSenha));
    }
    TTalvenorApi shared(TTalvenorAmbiente::amSandbox);
    ASSERT_TRUE(LogIn(shared, kAnaEmail, kSenhaAna));
    server().clearRequests();
    // Switching to the other user on the same facade is answered from that user's own cache file.
    const auto carlos = LogIn(shared, kCarlosEmail, kSenha);
    ASSERT_TRUE(carlos);
    EXPECT_EQ(carlos->GetResponse(), nullptr);  // from Carlos's cache
    EXPECT_EQ(shared.Login().Email(), kCarlosEmail);
    ASSERT_TRUE(shared.Login().RenovarToken());

    const json::Value cache = *json::Parse(ReadTextFile(CacheFile("S_login.json", kCarlosEmail)));
    EXPECT_FALSE(talvenor::api::TTalvenorLogin::SenhaConfere(JsonGetString(&cache, "senha"), kSenhaAna));
    EXPECT_TRUE(talvenor::api::TTalvenorLogin::SenhaConfere(JsonGetString(&cache, "senha"), kSenha));
    // Ana's file was not touched by Carlos's renewal either.
    const json::Value ana = *json::Parse(ReadTextFile(CacheFile("S_login.json", kAnaEmail)));
    EXPECT_EQ(JsonGetString(&ana, "usu_email"), kAnaEmail);

    server().clearRequests();
    TTalvenorApi intruder(TTalvenorAmbiente::amSandbox);
    // The first user's password paired with the second user's e-mail must not open that cache; the
    // platform then refuses the login.
    const auto refused = LogIn(intruder, kCarlosEmail, kSenhaAna);
    ASSERT_TRUE(refused);
    EXPECT_NE(refused->GetResponse(), nullptr);  // went to the platform, which refused it
    EXPECT_EQ(refused->Obj().Status, "erro");
}

// The e-mail as typed (spaces, capitals) and as the platform spells it name the same cache.
TEST_F(Login, TheCacheIgnoresCaseAndSurroundingSpaces) {
    {
        TTalvenorApi first(TTalvenorAmbiente::amSandbox);
        // The e-mail is trimmed and compared without regard to case, so the cache lands at the
        // default e-mail path that CacheFile builds.
        ASSERT_TRUE(LogIn(first, "  Ana@PadariaBoaVista.com.BR ", kSenha));
    }
    EXPECT_TRUE(fs::exists(CacheFile()));
    server().clearRequests();
    TTalvenorApi again(TTalvenorAmbiente::amSandbox);
    const auto answer = LogIn(again, "ANA@padariaboavista.com.br", kSenha);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->GetResponse(), nullptr);
    EXPECT_TRUE(server().requests().empty());
}

}  // namespace
}  // namespace quenbal::test
