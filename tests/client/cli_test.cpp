/*
 * Runs the talvenor command-line program as a child process against the fixture's sandbox
 * platform, and checks the JSON it prints on standard output, its messages on standard error and
 * its exit codes. Run puts --sandbox and the server's address before the given arguments. It
 * passes the credentials only through the environment, with XDG_DATA_HOME pointed at the fixture's
 * data folder, so a login kept by one run can serve the next. The version test needs no server at
 * all.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "common/json_helpers.h"
#include "tests/client/platform_fixture.h"
#include "tests/support/process.h"

namespace quenbal::test {
namespace {

class Cli : public PlatformTest {
  protected:
    // The password defaults to kSenha; any other value makes the login fail.
    ProcessResult Run(std::vector<std::string> args, const std::string& senha = kSenha) {
        args.insert(args.begin(), {TALVENOR_CLI, "--sandbox", "--api", server().baseUrl()});
        return RunProcess(args, {{"XDG_DATA_HOME", data_.path().string()},
                                 {"TALVENOR_EMAIL", kAnaEmail},
                                 {"TALVENOR_PASSWORD", senha}});
    }
    // When parsing fails, stdout and stderr are printed and an empty value comes back, so the
    // checks that follow fail instead of reading a missing value.
    static json::Value Json(const ProcessResult& r) {
        const auto parsed = json::Parse(r.out);
        EXPECT_TRUE(parsed) << r.out << r.err;
        return parsed ? *parsed : json::Value();
    }
};

// After one login, the create run is expected to send no login request. server().pay settles the
// charge, so get reports Liquidado with the message sent at creation.
TEST_F(Cli, ChargeLifeCycleFromTheCommandLine) {
    const ProcessResult login = Run({"login"});
    ASSERT_EQ(login.exitCode, 0) << login.err;
    const json::Value loggedIn = Json(login);
    EXPECT_EQ(JsonGetString(&loggedIn, "status"), "sucesso");

    server().clearRequests();
    const ProcessResult create = Run({"pix", "create", "--amount", "12.50", "--message", "Pão de queijo"});
    ASSERT_EQ(create.exitCode, 0) << create.err;
    const json::Value created = Json(create);
    const std::string id = JsonGetString(&created, "registros[0].fmp_idpk");
    ASSERT_FALSE(id.empty());
    for (const auto& request : server().requests()) {
        EXPECT_NE(request.path, "/api/v1/Login/Logar");  // the login cache answered
    }

    ASSERT_TRUE(server().pay(std::stoi(id)));
    const ProcessResult get = Run({"pix", "get", id});
    ASSERT_EQ(get.exitCode, 0) << get.err;
    const json::Value got = Json(get);
    EXPECT_EQ(JsonGetString(&got, "registros[0].fmp_status"), "Liquidado");
    EXPECT_EQ(JsonGetString(&got, "registros[0].fmp_descricao"), "Pão de queijo");

    const auto pdf = data_.path() / "comprovante.pdf";
    const ProcessResult receipt = Run({"pix", "receipt", id, "-o", pdf.string()});
    ASSERT_EQ(receipt.exitCode, 0) << receipt.err;
    ASSERT_TRUE(std::filesystem::exists(pdf));
    // Only the first five bytes are checked here; pdfinfo below checks the whole file when it is
    // installed.
    EXPECT_EQ(ReadBinaryFile(pdf).substr(0, 5), "%PDF-");

    const ProcessResult list = Run({"pix", "list", "--page", "1"});
    ASSERT_EQ(list.exitCode, 0) << list.err;
    const json::Value page = Json(list);
    EXPECT_GT(JsonGetInteger(&page, "total_registros"), 0);

    // An independent reader opens the receipt.
    if (!HaveProgram("pdfinfo")) {
        GTEST_SKIP() << "pdfinfo not installed: the receipt was not opened by an independent reader";
    }
    EXPECT_EQ(RunProcess({"pdfinfo", pdf.string()}).exitCode, 0);
}

TEST_F(Cli, FailuresGoToStandardErrorWithTheirExitCodes) {
    // A refused login exits with 1, yet still prints a JSON answer with status erro on stdout and
    // the platform's message on stderr.
    const ProcessResult refused = Run({"login"}, "errada");
    EXPECT_EQ(refused.exitCode, 1);
    const json::Value refusal = Json(refused);
    EXPECT_EQ(JsonGetString(&refusal, "status"), "erro");
    EXPECT_NE(refused.err.find("Usuário ou senha inválidos."), std::string::npos);

    const ProcessResult cancelUnknown = Run({"pix", "cancel", "999999"});
    EXPECT_EQ(cancelUnknown.exitCode, 1);

    const ProcessResult usage = Run({"pix", "create"});
    // A usage error exits with 64 and prints nothing on stdout.
    EXPECT_EQ(usage.exitCode, 64);
    EXPECT_TRUE(usage.out.empty());
    // An amount that is not whole cents is refused before anything is sent.
    server().clearRequests();
    // Each of these amounts must exit with 64, and no charge request may reach the server.
    for (const char* amount : {"1.005", "0", "1000000000"}) {
        const ProcessResult inexact = Run({"pix", "create", "--amount", amount});
        EXPECT_EQ(inexact.exitCode, 64) << amount;
    }
    for (const auto& request : server().requests()) {
        EXPECT_FALSE(request.path.starts_with("/api/v1/FinanceiroMovimento")) << request.path;
    }

    const ProcessResult unknown = Run({"nothing"});
    EXPECT_EQ(unknown.exitCode, 64);

    // The password never appears in what the program prints.
    const ProcessResult login = Run({"login"});
    EXPECT_EQ(login.out.find(kSenha), std::string::npos);
    EXPECT_EQ(login.err.find(kSenha), std::string::npos);
}

// The version needs no credentials and no platform: a package's smoke check runs it as is.
TEST(CliVersion, PrintsTheProjectVersionWithoutLoggingIn) {
    // With or without --sandbox, and with empty credentials, --version prints "talvenor ", the
    // build's PROJECT_VERSION_TEXT and a newline, and nothing on stderr.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{TALVENOR_CLI, "--version"}, {TALVENOR_CLI, "--sandbox", "--version"}}) {
        const ProcessResult r = RunProcess(args, {{"TALVENOR_EMAIL", ""}, {"TALVENOR_PASSWORD", ""}});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, std::string("talvenor ") + PROJECT_VERSION_TEXT + "\n");
        EXPECT_EQ(r.err, "");
    }
}

}  // namespace
}  // namespace quenbal::test
