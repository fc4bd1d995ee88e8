#include "tests/sandbox/sandbox_fixture.h"

#include <httplib.h>

#include "common/json_helpers.h"

namespace quenbal::test {

namespace {

Reply ToReply(const httplib::Result& result) {
    Reply reply;
    // With no answer at all, as on a refused connection or a time-out, answered stays false and
    // status stays 0.
    if (!result) {
        return reply;
    }
    reply.answered = true;
    reply.status = result->status;
    reply.reason = result->reason;
    reply.body = result->body;
    reply.contentType = result->get_header_value("Content-Type");
    if (auto parsed = json::Parse(reply.body)) {
        reply.json = std::move(*parsed);
    }
    return reply;
}

httplib::Headers Bearer(const std::string& token) {
    httplib::Headers headers;
    // An empty token sends no Authorization header, which is how tests make anonymous calls.
    if (!token.empty()) {
        headers.emplace("Authorization", "Bearer " + token);
    }
    return headers;
}

}  // namespace

std::string Reply::text(std::string_view path) const {
    return JsonGetString(&json, path);
}

int Reply::integer(std::string_view path) const {
    return JsonGetInteger(&json, path);
}

void SandboxTest::SetUp() {
    // options() is virtual and is called here, after the fixture is fully built, so a derived
    // test's override is the one used.
    server_ = std::make_unique<sandbox::SandboxServer>(options());
    server_->start();
}

void SandboxTest::TearDown() {
    server_->stop();
}

Reply SandboxTest::get(const std::string& target, const std::string& token, int timeoutMs) {
    httplib::Client client("127.0.0.1", server_->port());
    client.set_read_timeout(std::chrono::milliseconds(timeoutMs));
    client.set_url_encode(false);  // targets are written already encoded, as the program sends them
    return ToReply(client.Get(target.c_str(), Bearer(token)));
}

Reply SandboxTest::post(const std::string& target, const std::string& body, const std::string& token,
                        int timeoutMs) {
    httplib::Client client("127.0.0.1", server_->port());
    client.set_read_timeout(std::chrono::milliseconds(timeoutMs));
    client.set_url_encode(false);  // targets are written already encoded, as the program sends them
    return ToReply(client.Post(target.c_str(), Bearer(token), body, "application/json"));
}

Reply SandboxTest::del(const std::string& target, const std::string& token) {
    httplib::Client client("127.0.0.1", server_->port());
    // No read timeout is set here, so the library's default applies.
    client.set_url_encode(false);
    return ToReply(client.Delete(target.c_str(), Bearer(token)));
}

std::string SandboxTest::login(const std::string& email) {
    Reply reply = post("/api/v1/Login/Logar", R"({"email":")" + email + R"(","senha":")" + kSenha + R"("})");
    EXPECT_EQ(reply.status, 200) << reply.body;
    return reply.text("token");
}

int SandboxTest::createCharge(const std::string& token, const std::string& valor, const std::string& query) {
    Reply reply = post(
        "/api/v1/FinanceiroMovimento/PixInstantaneo?" + query,
        R"({"registros":[{"fmp_financeiro_conta_idpk2":"202","fmp_pix_tipo":"I","fmp_status":"Aguardando",)"
        R"("fmp_valor":)" +
            valor + R"(,"fmp_descricao":"Pão de queijo","fmp_sacado_pais":"BRA"}]})",
        token);
    EXPECT_EQ(reply.text("status"), "sucesso") << reply.body;
    return reply.integer("registros[0].fmp_idpk");
}

}  // namespace quenbal::test
