// The point-of-sale bridge end to end: the real `quenbal` executable started by the till
// simulator (or directly, for a stop signal), against the sandbox platform on loopback, with its
// program, data, exchange and printer folders in a temporary folder.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <sstream>
#include <thread>

#include "app/mensagens.h"
#include "common/json.h"
#include "common/json_helpers.h"
#include "common/text.h"
#include "sandbox/sandbox_server.h"
#include "tests/support/process.h"
#include "tests/support/qt_wait.h"
#include "tests/support/sandbox_configuration.h"
#include "tests/support/temp_dir.h"

namespace quenbal::e2e {
namespace {

namespace fs = std::filesystem;

// Runs the real bridge executable end to end against an in-process sandbox server, either through
// the till simulator (`Till`, `TillInBackground`) or directly through `QProcess` when a test must
// send it a signal. Each test gets a fresh fixture: `SetUp` starts the server with the charge
// autopay taken from the virtual `autopay()`, creates the program folder and writes a
// configuration that points at the server. A test builds the till's argument list with `Sale()`
// and runs it either to the end or on another thread. While a background run waits, the test can
// watch the server's recorded requests, write commands into the exchange folder, pay a charge,
// expire tokens or inject faults. At the end it checks the JSON answer the run produced on
// standard output or in a return file, and compares the server's recorded requests and charges
// with what the bridge should have done.
constexpr const char* kAna = "ana@padariaboavista.com.br";
constexpr const char* kSenha = "Quenbal@123";
constexpr const char* kCancelada = "Cobrança cancelada.";

// Reads the whole file in binary mode, so the answer's "\r\n" ending can be compared byte for byte
// with the captured standard output. A file that cannot be opened yields an empty string, because
// inserting the failed buffer extracts no characters.
std::string FileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Fixture shared by every test. The member declaration order matters: `dir_` comes before
// `server_`, so the server is destroyed before the temporary folder it was configured with.
class PointOfSale : public ::testing::Test {
  protected:
    // The value is copied into `sandbox::Options::autopaySeconds` before the server starts. With
    // this base value, tests that expect a paid charge call `server_->pay()` themselves.
    // `PaidPointOfSale` overrides it with 0, and its tests expect "sucesso" without paying.
    virtual int autopay() const { return -1; }

    // The order matters. The configuration embeds `baseUrl()`, so it can only be written after
    // `start()`. It is written into `program()`, so that folder must exist first.
    void SetUp() override {
        sandbox::Options options;
        options.autopaySeconds = autopay();
        server_ = std::make_unique<sandbox::SandboxServer>(options);
        server_->start();
        fs::create_directories(program());
        WriteConfiguration(server_->baseUrl());
    }
    void TearDown() override { server_->stop(); }

    fs::path program() const { return dir_ / "programa"; }
    // The fixture does not create this folder. The bridge is expected to create it, and
    // `CommandsDoNotDependOnTiming` creates it itself so it can leave a command there before the
    // run starts.
    fs::path exchange() const { return dir_ / "troca"; }
    fs::path printed() const { return dir_ / "impressora"; }

    // `NoConnectionAtLogin` calls this again with an unreachable URL, which overwrites the
    // configuration written in `SetUp`.
    void WriteConfiguration(const std::string& platform) {
        test::WriteSandboxConfiguration(program(), platform, "Quenbal Test Printer");
    }

    // The bridge runs with Qt's offscreen platform, so its window needs no display. Its data home
    // points inside the temporary folder, which keeps state between two runs of one test (the
    // cached login relied on by `ACachedTokenRefusedAtCreationIsReplacedByANewLogin`) while
    // isolating one test from another. Print jobs land in `printed()` as files that tests can
    // read.
    std::vector<std::pair<std::string, std::string>> Environment() const {
        return {{"QT_QPA_PLATFORM", "offscreen"},
                {"QUENBAL_PROGRAM_DIR", program().string()},
                {"XDG_DATA_HOME", (dir_ / "dados").string()},
                {"QUENBAL_TEST_PRINTER_DIR", printed().string()}};
    }

    // The till's usual sale: Ana, company 1, account 101, answers in the exchange folder.
    std::vector<std::string> Sale(std::vector<std::string> extra = {}) const {
        // The till simulator comes first and is given the bridge's path through `--quenbal`.
        // Amount "12.5" and the description come back in the assertions of
        // `PaymentReachesTheTillAsTheReturnFile`.
        std::vector<std::string> argv = {QUENBAL_TILL_EXE,
                                         "--quenbal",
                                         QUENBAL_EXE,
                                         "--email",
                                         kAna,
                                         "--password",
                                         kSenha,
                                         "--company",
                                         "1",
                                         "--account",
                                         "101",
                                         "--amount",
                                         "12.5",
                                         "--description",
                                         "Café e pão de queijo",
                                         "--callback-dir",
                                         exchange().string(),
                                         "--timeout",
                                         "45"};
        // `extra` goes after the defaults. Tests that repeat `--amount`, `--password`, `--timeout`
        // or `--callback-dir` expect the later value to win, for example `--amount 0` producing
        // `kValorNaoPositivo`.
        argv.insert(argv.end(), extra.begin(), extra.end());
        return argv;
    }

    test::ProcessResult Till(const std::vector<std::string>& argv) const {
        // The 90 handed to `RunProcess` is larger than every `--timeout` the tests give the till
        // (45 by default, 80 in the slow fault cases).
        return test::RunProcess(argv, Environment(), 90);
    }
    std::future<test::ProcessResult> TillInBackground(std::vector<std::string> argv) const {
        // `std::launch::async` forces a separate thread, so the test thread can poll the server
        // and write commands while the till runs. `argv` is moved into the lambda so it outlives
        // the caller's temporary. The lambda captures `this`, but a future from `std::async`
        // blocks in its destructor, so a failed ASSERT that returns early still waits for the run
        // before the fixture goes away.
        return std::async(std::launch::async, [this, argv = std::move(argv)] { return Till(argv); });
    }

    // Ana's minimised sale of `amount`, answered in the exchange folder.
    json::Value MinimisedSale(json::Value amount) const {
        // Builds the configuration the bridge reads from a file. The company and account ids, and
        // `formVisible` = "false", are written as JSON strings. Only the folder of
        // `callbackFilePath` shows in the tests: the answer is read back as QuenbalReturn.json,
        // not as x.json.
        json::Value login = json::Value::Object();
        login.add("email", kAna).add("password", kSenha);
        json::Value charge = json::Value::Object();
        charge.add("amountValue", std::move(amount));
        json::Value config = json::Value::Object();
        config.add("callbackFilePath", (exchange() / "x.json").string())
            .add("login", login)
            .add("empresa_idpk", "1")
            .add("financeiro_conta_idpk", "101")
            .add("charge", charge)
            .add("formVisible", "false");
        return config;
    }

    // A minimised sale started directly, without the till simulator (to send it signals).
    void StartMinimisedSale(QProcess& process) const {
        // The configuration goes to pdv.json in the temporary folder, and that file's path is the
        // bridge's only argument.
        WriteTextFile(dir_ / "pdv.json", json::WriteCompact(MinimisedSale(9.9)));
        // Starts from the test's own environment, so variables such as `PATH` survive, then
        // overrides it with the fixture's folders and offscreen platform.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const auto& [name, value] : Environment()) {
            env.insert(QString::fromStdString(name), QString::fromStdString(value));
        }
        process.setProcessEnvironment(env);
        // The bridge's standard error is forwarded to the test's own. Standard output is not read
        // here: the signal tests read the return file instead.
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // `start` does not wait for the process. Callers follow it with `waitForStarted` before
        // polling or signalling.
        process.start(QUENBAL_EXE, {QString::fromStdString((dir_ / "pdv.json").string())});
    }

    // The command is written under a hidden name and then renamed to paramsPix.txt. The bridge
    // therefore only sees a complete file, and the rename replaces any command still waiting
    // there. The exchange folder must already exist: most callers first wait for a status check,
    // by which time the bridge has made it.
    void WriteCommand(const std::string& code) const {
        WriteTextFile(exchange() / ".comando", code);
        fs::rename(exchange() / ".comando", exchange() / "paramsPix.txt");
    }
    std::vector<sandbox::RecordedRequest> Requests(const std::string& method,
                                                   const std::string& prefix) const {
        // Copies the matching records, so later requests do not change the result. Matching is by
        // exact method and path prefix. The creation prefix without a trailing slash therefore
        // also matches "…/PixInstantaneo/<id>", which is why reads are counted with the trailing
        // slash.
        std::vector<sandbox::RecordedRequest> out;
        for (const auto& r : server_->requests()) {
            if (r.method == method && r.path.starts_with(prefix)) {
                out.push_back(r);
            }
        }
        return out;
    }
    // The window checks the charge's status a second after showing it: from then on the charge is
    // open and the till's commands act on it.
    bool WaitForChecks(std::size_t count) const {
        // Returns whatever `PollUntil` returns, so a test that never reaches `count` reads fails
        // its ASSERT instead of hanging.
        return test::PollUntil(
            [&] { return Requests("GET", "/api/v1/FinanceiroMovimento/PixInstantaneo/").size() >= count; });
    }
    // The charge a DELETE named.
    static int ChargeIdOf(const sandbox::RecordedRequest& request) {
        // Takes the text after the last slash, for example "/api/v1/FinanceiroMovimento/Pix/42"
        // gives 42. `std::stoi` throws if that tail is not a number. The same parsing is used on
        // status reads by `CreatedChargeId`.
        return std::stoi(request.path.substr(request.path.rfind('/') + 1));
    }
    int CreatedChargeId() const {
        // The id of the charge read most recently, or 0 when no read has been recorded, for
        // instance right after `clearRequests()`.
        const auto reads = Requests("GET", "/api/v1/FinanceiroMovimento/PixInstantaneo/");
        return reads.empty() ? 0 : ChargeIdOf(reads.back());
    }
    // Fills a fault from its arguments. The defaults are one occurrence and a 30000 ms delay. The
    // Timeout cases pass their own delay, and the fault-for-the-whole-run cases pass -1 as the
    // count.
    static sandbox::Fault FaultOn(const std::string& prefix, const std::string& method,
                                  sandbox::FaultKind kind, int count = 1, int delayMs = 30000) {
        sandbox::Fault fault;
        fault.pathPrefix = prefix;
        fault.method = method;
        fault.kind = kind;
        fault.count = count;
        fault.delayMs = delayMs;
        return fault;
    }
    static std::string Mensagem(const std::string& text) {
        // Text that does not parse, including an empty file, falls back to an empty `json::Value`
        // instead of throwing from `value()`. A successful answer gives "" here, as the tests
        // expect.
        const json::Value outcome = json::Parse(text).value_or(json::Value());
        return JsonGetString(&outcome, "mensagem");
    }

    // Each fixture has its own temporary folder, holding the program, data, exchange and printer
    // folders plus the files tests write.
    test::TempDir dir_;
    std::unique_ptr<sandbox::SandboxServer> server_;
};

class PaidPointOfSale : public PointOfSale {
  protected:
    // Zero seconds of autopay: the sandbox settles the charge without the test calling `pay()`.
    int autopay() const override { return 0; }
};

TEST_F(PaidPointOfSale, PaymentReachesTheTillAsTheReturnFile) {
    // Inline Base64 configuration, the window visible.
    const auto run = Till(Sale({"--base64"}));
    // The till's exit code is 0 on success, and the failure tests expect 0 as well. The outcome is
    // judged from the answer, not from the exit code.
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The answer on standard output ends in CRLF after the closing brace. The return file must
    // hold exactly the same bytes, CRLF included.
    EXPECT_TRUE(run.out.ends_with("}\r\n"));
    EXPECT_EQ(FileText(exchange() / "QuenbalReturn.json"), run.out);
    const json::Value outcome = json::Parse(run.out).value();
    EXPECT_EQ(JsonGetString(&outcome, "status"), "sucesso");
    const json::Value* pix = outcome.find("pix");
    ASSERT_TRUE(pix && pix->isObject());
    std::vector<std::string> names;
    // Collects the member names in document order, so the comparison below checks both which
    // fields are present and their order.
    for (const auto& member : pix->members()) {
        names.push_back(member.name);
    }
    EXPECT_EQ(names,
              (std::vector<std::string>{"fmp_idpk", "fmp_status", "fmp_pagador_nome", "fmp_pagador_banco",
                                        "fmp_pagador_conta", "fmp_pagamento_data", "fmp_pagador_agencia",
                                        "fmp_pagador_documento", "fmp_pagador_conta_tipo",
                                        "fmp_cobranca_valor_recebido", "fmp_pagamento_transacao_id"}));
    EXPECT_TRUE(pix->find("fmp_idpk")->isNumber());
    EXPECT_EQ(pix->find("fmp_status")->text(), "Liquidado");
    // The received amount is a JSON number whose text is "12.5", the same as the `--amount` the
    // till passed, with no reformatting.
    ASSERT_TRUE(pix->find("fmp_cobranca_valor_recebido")->isNumber());
    EXPECT_EQ(pix->find("fmp_cobranca_valor_recebido")->text(), "12.5");
    EXPECT_FALSE(JsonGetString(pix, "fmp_pagador_nome").empty());
    // The charge as the till asked for it.
    const auto posts = Requests("POST", "/api/v1/FinanceiroMovimento/PixInstantaneo");
    // Exactly one creation. Its body carries the description with its accents intact in
    // `registros[0]`.
    ASSERT_EQ(posts.size(), 1u);
    const json::Value body = json::Parse(posts[0].body).value();
    EXPECT_EQ(JsonGetString(&body, "registros[0].fmp_descricao"), "Café e pão de queijo");
    // The password never shows in what the program prints.
    EXPECT_EQ(run.err.find(kSenha), std::string::npos);
}

// The QR is drawn from the charge's copy-and-paste text: a picture the platform cannot deliver
// costs nothing, and the till's picture file is written from the drawing.
TEST_F(PaidPointOfSale, APictureThatCannotBeDownloadedStillEndsPaidWithItsFile) {
    // `std::system` runs the check through the shell. Without the decoder the test cannot read the
    // picture back, so it is skipped instead of failed.
    if (std::system("command -v zbarimg >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "zbarimg is not installed";
    }
    // Every QR download fails with a server error (count -1, any method). The run must still end
    // paid, with no cancellation.
    server_->addFault(FaultOn("/qrcode/", "", sandbox::FaultKind::ServerError, -1));
    const auto run = Till(Sale());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const json::Value outcome = json::Parse(run.out).value_or(json::Value());
    EXPECT_EQ(JsonGetString(&outcome, "status"), "sucesso") << run.out;
    // Proves the download was attempted, so the picture below did not come from the platform.
    EXPECT_FALSE(Requests("GET", "/qrcode/").empty());
    EXPECT_TRUE(Requests("DELETE", "/api/v1/FinanceiroMovimento/Pix/").empty());
    const auto charge = server_->charge(JsonGetInteger(&outcome, "pix.fmp_idpk"));
    ASSERT_TRUE(charge);
    // The charge's copy-and-paste text as the sandbox stores it. Decoding pix.png must give
    // exactly this, which shows the picture was drawn from it. `Trim` removes the decoder's
    // trailing newline.
    const std::string hash = JsonGetString(&*charge, "fmp_hash");
    ASSERT_FALSE(hash.empty());
    const fs::path picture = exchange() / "pix.png";
    ASSERT_TRUE(fs::exists(picture));
    const std::string read = test::RunProcess({"zbarimg", "-q", "--raw", picture.string()}, {}, 30).out;
    EXPECT_EQ(std::string(Trim(read)), hash);
}

TEST_F(PaidPointOfSale, TheConfigurationCanComeOnStandardInput) {
    // `quenbal -`: the password is on no command line at all.
    const auto run = Till(Sale({"--stdin"}));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const json::Value outcome = json::Parse(run.out).value_or(json::Value());
    EXPECT_EQ(JsonGetString(&outcome, "status"), "sucesso") << run.out;
    EXPECT_EQ(Requests("POST", "/api/v1/FinanceiroMovimento/PixInstantaneo").size(), 1u);
    // The answer holds the payer's data: the user's alone.
    EXPECT_EQ(fs::status(exchange() / "QuenbalReturn.json").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(PaidPointOfSale, WithoutAFolderInTheCallbackPathTheAnswerGoesToTheProgramFolder) {
    const fs::path work = dir_ / "trabalho";
    fs::create_directories(work);
    // A bare file name in `--callback-path`, with a separate working folder: the return file is
    // expected in the program folder, while the QR picture goes to the working folder.
    const auto run = Till(Sale({"--callback-path", "retorno.json", "--workdir", work.string()}));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(Mensagem(run.out), "");
    EXPECT_TRUE(fs::exists(program() / "QuenbalReturn.json"));
    EXPECT_TRUE(fs::exists(work / "pix.png"));  // the QR image goes to the working folder
    EXPECT_FALSE(fs::exists(work / "QuenbalReturn.json"));
}

TEST_F(PaidPointOfSale, TheReturnFileIsNamedAfterTheBrand) {
    // A layout file in the program folder with `sistema_nome` "Loja". The return file then takes
    // that name (LojaReturn.json) instead of the default.
    WriteTextFile(program() / "ApplicationLayoutSandbox.json", R"({
    "aplicativo_idpk": 1,
    "sistema_idpk": 1,
    "app_url": "/app",
    "cor_primaria": "#1A8FE3",
    "cor_texto_botao": "#FFFFFF",
    "base_url": "http://loja.example",
    "sistema_nome": "Loja",
    "conta_digital": "Conta Loja",
    "logotipo_svg": "loja.svg"
})");
    const auto run = Till(Sale());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(fs::exists(exchange() / "LojaReturn.json"));
    EXPECT_FALSE(fs::exists(exchange() / "QuenbalReturn.json"));
}

TEST_F(PointOfSale, ASystemNameWithFoldersNeverTakesTheAnswerOutOfTheExchangeFolder) {
    // The system name carries parent-folder steps. Joined as is to the exchange folder
    // dir_/a/b/troca, "../../escaped" would resolve to dir_/a/escaped. The test expects the answer
    // under troca as QuenbalReturn.json, with the prepared file there left untouched.
    WriteTextFile(program() / "ApplicationLayoutSandbox.json",
                  R"({"aplicativo_idpk":1,"sistema_idpk":1,"sistema_nome":"../../escaped/Quenbal"})");
    const fs::path troca = dir_ / "a" / "b" / "troca";
    const fs::path escaped = dir_ / "a" / "escaped" / "QuenbalReturn.json";
    // A file where the name pointed is neither deleted nor written.
    WriteTextFile(escaped, "outro");
    // The amount is refused before any request: the quickest run that writes a return file.
    const auto run = Till(Sale({"--callback-dir", troca.string(), "--amount", "0"}));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(Mensagem(FileText(troca / "QuenbalReturn.json")), msg::kValorNaoPositivo);
    EXPECT_EQ(FileText(escaped), "outro");
}

TEST_F(PointOfSale, CancelCommandCancelsOnThePlatform) {
    auto run = TillInBackground(Sale({"--minimised"}));
    ASSERT_TRUE(WaitForChecks(1));
    // The command may end in CRLF. The exact standard output is checked, as well as a single
    // cancellation request.
    WriteCommand("1\r\n");
    const auto result = run.get();
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "{\"status\":\"erro\",\"mensagem\":\"Cobrança cancelada.\"}\r\n");
    EXPECT_EQ(Requests("DELETE", "/api/v1/FinanceiroMovimento/Pix/").size(), 1u);
}

TEST_F(PointOfSale, PrintAndCopyCommandsKeepTheChargeOpen) {
    auto run = TillInBackground(Sale({"--minimised"}));
    ASSERT_TRUE(WaitForChecks(1));
    // Spaces around the code are accepted: the print command produces job-1.txt.
    WriteCommand(" 2 ");
    ASSERT_TRUE(test::PollUntil([&] { return fs::exists(printed() / "job-1.txt"); }));
    // The copy has no trace outside the process (the offscreen clipboard is its own); the window
    // takes the command and keeps waiting. The in-process tests check the clipboard.
    WriteCommand("3");
    // Waits for the copy command to be consumed. Without this wait, the cancel written next could
    // replace "3" before the bridge reads it.
    ASSERT_TRUE(test::PollUntil([&] { return !fs::exists(exchange() / "paramsPix.txt"); }));
    WriteCommand("1");
    const auto result = run.get();
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(Mensagem(result.out), kCancelada);
    // The print job's text holds the heading and the printer name from the configuration. Its
    // picture is a file of more than 1000 bytes. Only one job exists, so the copy and cancel
    // commands printed nothing.
    EXPECT_EQ(FileText(printed() / "job-1.txt"), "QuenBal - Pix instantâneo\nQuenbal Test Printer\n");
    EXPECT_GT(fs::file_size(printed() / "job-1.png"), 1000u);
    EXPECT_FALSE(fs::exists(printed() / "job-2.txt"));
}

TEST_F(PointOfSale, FailuresReachTheTillWithTheirMessage) {
    struct Case {
        const char* what;
        std::vector<std::string> extra;
        std::function<void()> prepare;
        std::string mensagem;
        // The folder where the case expects the return file. It is the program folder for
        // configurations that give no usable callback path, and then the loop adds `--return-dir`.
        fs::path folder;
    };
    sandbox::Fault otherAmount;
    otherAmount.pathPrefix = "/api/v1/FinanceiroMovimento/PixInstantaneo";
    otherAmount.method = "POST";
    otherAmount.kind = sandbox::FaultKind::OtherAmount;
    sandbox::Fault creationFault;
    creationFault.pathPrefix = "/api/v1/FinanceiroMovimento/PixInstantaneo";
    creationFault.method = "POST";
    creationFault.kind = sandbox::FaultKind::ServerError;
    // Each case changes one thing in the usual sale or in the server, and names the message the
    // till must receive. The two configuration cases replace the configuration through
    // `--argument` and `--config-json`.
    const std::vector<Case> cases = {
        {"invalid configuration",
         {"--argument", "isto não é uma configuração"},
         {},
         "Parâmetro recebido inválido.",
         program()},
        {"blank password",
         {"--password", "   "},
         {},
         "Desculpe, usuário e senha não informados.",
         exchange()},
        {"refused login",
         {"--password", "errada"},
         {},
         "Desculpe, não foi possível efetuar a autenticação com o usuário e senha informados.",
         exchange()},
        {"zero amount, refused before anything is sent",
         {"--amount", "0"},
         {},
         msg::kValorNaoPositivo,
         exchange()},
        {"creation refused by the platform",
         {},
         [&] { server_->addFault(creationFault); },
         "Erro interno do servidor.",
         exchange()},
        {"huge amount", {"--amount", "1e300"}, {}, msg::kValorAcimaDoLimite, exchange()},
        {"members of the wrong kinds",
         {"--config-json",
          R"({"login":{"email":["a"],"password":{"b":1}},"charge":{"amountValue":[1]},"formVisible":7})"},
         {},
         "Desculpe, usuário e senha não informados.",
         program()},
        {"copy-and-paste text for another amount",
         {},
         [&] { server_->addFault(otherAmount); },
         msg::CodigoPixInvalido("valor R$ 12,51 diferente do cobrado, R$ 12,50"),
         exchange()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Faults from the previous case are removed first, then `prepare` adds this case's fault,
        // if it has one. Recorded requests are not cleared between cases.
        server_->clearFaults();
        if (c.prepare) {
            c.prepare();
        }
        std::vector<std::string> argv = Sale(c.extra);
        // Only the configuration cases add `--return-dir`, so only they can answer to the program
        // folder.
        if (c.folder == program()) {
            argv.push_back("--return-dir");
            argv.push_back(program().string());
        }
        const auto run = Till(argv);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(Mensagem(run.out), c.mensagem);
        EXPECT_TRUE(fs::exists(c.folder / "QuenbalReturn.json"));
        // The wrong password used by the refused-login case must not appear in anything the till
        // printed to standard error.
        EXPECT_EQ(run.err.find("errada"), std::string::npos);
    }
}

TEST_F(PointOfSale, AnAmountThatCannotBeChargedAsShownNeverReachesThePlatform) {
    // 1.005 would show as 1,01 and be charged as 1,00: it is refused, and the process says so.
    const auto refused = Till(Sale({"--amount", "1.005"}));
    ASSERT_EQ(refused.exitCode, 0) << refused.err;
    EXPECT_EQ(Mensagem(refused.out), msg::kValorMaisDeDuasCasas);
    // The till prints the bridge's exit code on standard error: 2 for this refusal, while the till
    // itself exits 0.
    EXPECT_NE(refused.err.find("quenbal exit code 2"), std::string::npos) << refused.err;
    // Not even a login (the layout and update look-ups at start are no charge's).
    EXPECT_TRUE(Requests("POST", "/api/v1/Login").empty());
    EXPECT_TRUE(Requests("POST", "/api/v1/FinanceiroMovimento").empty());

    // Two decimals go through exactly: the platform charges what the window showed.
    auto run = TillInBackground(Sale({"--amount", "10.01", "--minimised"}));
    ASSERT_TRUE(WaitForChecks(1));
    const auto posts = Requests("POST", "/api/v1/FinanceiroMovimento/PixInstantaneo");
    ASSERT_EQ(posts.size(), 1u);
    // The creation body's `fmp_valor` text must be "10.01" exactly, the same two decimals the till
    // sent.
    EXPECT_EQ(json::Parse(posts[0].body).value().at("registros[0].fmp_valor")->text(), "10.01");
    // The base fixture does not autopay, so the test settles the charge it found through the
    // status reads. The bridge's next check then sees the payment.
    ASSERT_TRUE(server_->pay(CreatedChargeId()));
    const auto paid = run.get();
    ASSERT_EQ(paid.exitCode, 0) << paid.err;
    EXPECT_EQ(json::Parse(paid.out).value().at("pix.fmp_cobranca_valor_recebido")->text(), "10.01");
    EXPECT_NE(paid.err.find("quenbal exit code 0"), std::string::npos) << paid.err;
}

TEST_F(PointOfSale, AConfigurationFileOthersCanReadIsWarnedAbout) {
    json::Value login = json::Value::Object();
    login.add("email", kAna).add("password", kSenha);
    json::Value charge = json::Value::Object();
    // An amount of 0 makes the run end right after the configuration is read, as in the other
    // zero-amount cases. What remains to check is the warning on standard error.
    charge.add("amountValue", 0);
    json::Value config = json::Value::Object();
    config.add("callbackFilePath", (exchange() / "x.json").string())
        .add("login", login)
        .add("charge", charge);
    const fs::path file = dir_ / "aberto.json";
    WriteTextFile(file, json::WriteCompact(config));
    // Mode 0644, readable by the group and others. The warning must name the file but must not
    // show the password.
    fs::permissions(file, static_cast<fs::perms>(0644));
    const auto run = Till(Sale({"--argument", file.string()}));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(Mensagem(run.out), msg::kValorNaoPositivo);
    EXPECT_NE(run.err.find("other users may read it"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(file.string()), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find(kSenha), std::string::npos) << run.err;
}

TEST_F(PointOfSale, AnUnansweredCheckDoesNotKeepTheCancellationFromThePlatform) {
    // Every status read has its connection closed (count -1), so none of the bridge's checks gets
    // an answer.
    sandbox::Fault drop;
    drop.pathPrefix = "/api/v1/FinanceiroMovimento/PixInstantaneo";
    drop.method = "GET";
    drop.kind = sandbox::FaultKind::Close;
    drop.count = -1;
    server_->addFault(drop);
    auto run = TillInBackground(Sale({"--minimised"}));
    // The second check starts only after the first one's failure was taken in.
    ASSERT_TRUE(WaitForChecks(2));
    WriteCommand("1");
    const auto result = run.get();
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // The platform is asked all the same, and only its confirmation makes it "cancelled".
    EXPECT_EQ(Mensagem(result.out), kCancelada);
    const auto deletes = Requests("DELETE", "/api/v1/FinanceiroMovimento/Pix/");
    ASSERT_EQ(deletes.size(), 1u);
    // The charge named in the DELETE no longer exists on the sandbox.
    EXPECT_FALSE(server_->charge(ChargeIdOf(deletes[0])));
}

TEST_F(PointOfSale, NoConnectionAtLogin) {
    // Loopback port 1. The test expects the no-connection message, and the return file written in
    // the exchange folder.
    WriteConfiguration("http://127.0.0.1:1");
    const auto run = Till(Sale());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(Mensagem(run.out), "Desculpe, neste momento você está sem conexão com a internet.");
    EXPECT_TRUE(fs::exists(exchange() / "QuenbalReturn.json"));
}

TEST_F(PointOfSale, AStopSignalCancelsTheOpenChargeAndAnswers) {
    QProcess process;
    StartMinimisedSale(process);
    ASSERT_TRUE(process.waitForStarted(10000));
    // The picture in the exchange folder is the sign that the charge is open before the signal is
    // sent.
    ASSERT_TRUE(test::PollUntil([&] { return fs::exists(exchange() / "pix.png"); }));
    ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
    ASSERT_TRUE(process.waitForFinished(30000));
    // After SIGTERM the process must exit normally with code 0, not be ended by the signal. It
    // must have written the cancelled answer after one DELETE.
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_EQ(Mensagem(FileText(exchange() / "QuenbalReturn.json")), kCancelada);
    EXPECT_EQ(Requests("DELETE", "/api/v1/FinanceiroMovimento/Pix/").size(), 1u);
}

// ---- Under faults: every run ends by itself with one return file that never calls a charge
// cancelled unless the platform said so, and reports a paid charge as paid. ----

TEST_F(PointOfSale, ATokenRefusedWhileWaitingIsReplacedAndThePaymentStillSeen) {
    auto run = TillInBackground(Sale({"--minimised"}));
    ASSERT_TRUE(WaitForChecks(1));
    // Every token the sandbox issued becomes invalid while the bridge is waiting on an open
    // charge.
    server_->expireTokens();  // as when the platform restarts or the token runs out
    // A second login request shows the refused token was replaced. Paying only after that checks
    // that the payment is seen with the new token.
    ASSERT_TRUE(test::PollUntil([&] { return Requests("POST", "/api/v1/Login/Logar").size() == 2; }));
    ASSERT_TRUE(server_->pay(CreatedChargeId()));
    const auto result = run.get();
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const json::Value outcome = json::Parse(result.out).value_or(json::Value());
    EXPECT_EQ(JsonGetString(&outcome, "status"), "sucesso") << result.out;
    EXPECT_EQ(JsonGetString(&outcome, "pix.fmp_status"), "Liquidado");
}

TEST_F(PointOfSale, ACachedTokenRefusedAtCreationIsReplacedByANewLogin) {
    // A first sale leaves its login in the cache; then the platform forgets every token.
    auto first = TillInBackground(Sale({"--minimised"}));
    ASSERT_TRUE(WaitForChecks(1));
    WriteCommand("1");
    // The first sale is cancelled at once. It exists only to leave a login in the data folder the
    // second run shares.
    ASSERT_EQ(first.get().exitCode, 0);
    server_->expireTokens();
    // From here the recorded requests belong to the second run alone, so the counts below are that
    // run's.
    server_->clearRequests();

    auto second = TillInBackground(Sale({"--minimised"}));
    ASSERT_TRUE(WaitForChecks(1));
    WriteCommand("1");
    const auto result = second.get();
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(Mensagem(result.out), kCancelada);
    // The cached token is refused at the first request (the look-up made before the creation), one
    // login at the platform replaces it, and the charge is created once, with the new token.
    EXPECT_EQ(Requests("POST", "/api/v1/FinanceiroMovimento/PixInstantaneo").size(), 1u);
    EXPECT_EQ(Requests("POST", "/api/v1/Login/Logar").size(), 1u);
    EXPECT_EQ(Requests("DELETE", "/api/v1/FinanceiroMovimento/Pix/").size(), 1u);
}

TEST_F(PointOfSale, ACancellationWhileThePlatformIsUnreachableEndsOnlyWhenItIsSettled) {
    struct Case {
        const char* what;
        bool payMeanwhile;
        std::string status;
        std::string mensagem;
    };
    const std::vector<Case> cases = {
        {"the platform comes back and confirms", false, "erro", kCancelada},
        {"the customer paid meanwhile", true, "sucesso", ""},
    };
    // Each case starts with no faults and no recorded requests, so its DELETE counting and
    // `CreatedChargeId` see only its own run.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        server_->clearFaults();
        server_->clearRequests();
        auto run = TillInBackground(Sale({"--minimised"}));
        ASSERT_TRUE(WaitForChecks(1));
        const int id = CreatedChargeId();
        // After creation, every request under /api/v1/FinanceiroMovimento has its connection
        // closed, for any method and for the rest of the case.
        server_->addFault(
            FaultOn("/api/v1/FinanceiroMovimento", "", sandbox::FaultKind::Close, /*count=*/-1));
        WriteCommand("1");
        // It keeps asking (the cancellation, then a read) instead of ending at once.
        ASSERT_TRUE(test::PollUntil(
            [&] { return Requests("DELETE", "/api/v1/FinanceiroMovimento/Pix/").size() >= 2; }));
        if (c.payMeanwhile) {
            ASSERT_TRUE(server_->pay(id));
        }
        // Lifting the faults lets the next attempt through. The outcome then depends on whether
        // the charge was paid: paid gives "sucesso" with an empty message, unpaid gives the
        // cancellation and the charge removed.
        server_->clearFaults();
        const auto result = run.get();
        ASSERT_EQ(result.exitCode, 0) << result.err;
        const json::Value outcome = json::Parse(result.out).value_or(json::Value());
        EXPECT_EQ(JsonGetString(&outcome, "status"), c.status) << result.out;
        EXPECT_EQ(JsonGetString(&outcome, "mensagem"), c.mensagem);
        if (!c.payMeanwhile) {
            EXPECT_FALSE(server_->charge(id));
        }
    }
}

TEST_F(PointOfSale, ACancellationThatCannotBeConfirmedInTimeSaysSoInsteadOfCancelled) {
    // A longer till timeout, so the bridge can give up on confirming by itself before the till
    // stops waiting.
    auto run = TillInBackground(Sale({"--minimised", "--timeout", "80"}));
    ASSERT_TRUE(WaitForChecks(1));
    const int id = CreatedChargeId();
    // The faults stay for the rest of the run, so no cancellation can be confirmed. The answer
    // must say so, and the charge stays open on the sandbox.
    server_->addFault(FaultOn("/api/v1/FinanceiroMovimento", "", sandbox::FaultKind::Close, -1));
    WriteCommand("1");
    const auto result = run.get();
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(Mensagem(result.out), msg::kCancelamentoNaoConfirmado);
    EXPECT_TRUE(server_->charge(id));  // still open there: the till was told to check it
}

TEST_F(PointOfSale, AStopRequestStandsWhenThePlatformRefusesTheCancellation) {
    // Only the first DELETE gets a server error (the default count of 1). The second attempt
    // succeeds.
    server_->addFault(FaultOn("/api/v1/FinanceiroMovimento/Pix/", "DELETE", sandbox::FaultKind::ServerError));
    QProcess process;
    StartMinimisedSale(process);
    ASSERT_TRUE(process.waitForStarted(10000));
    ASSERT_TRUE(WaitForChecks(1));
    const int id = CreatedChargeId();
    ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
    // A SIGTERM, a refused DELETE and a second DELETE have to fit in this wait. The test expects
    // the cancelled answer, two DELETEs and the charge gone.
    ASSERT_TRUE(process.waitForFinished(45000));
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_EQ(Mensagem(FileText(exchange() / "QuenbalReturn.json")), kCancelada);
    EXPECT_EQ(Requests("DELETE", "/api/v1/FinanceiroMovimento/Pix/").size(), 2u);
    EXPECT_FALSE(server_->charge(id));
}

TEST_F(PointOfSale, AnExchangeFolderThatCannotTakeTheFilesCreatesNoCharge) {
    // A regular file where the exchange folder should be, and a folder where the return file goes.
    const fs::path blocked = dir_ / "bloqueada";
    // A regular file stands where a folder is needed, so nothing can be created under it.
    WriteTextFile(blocked, "not a folder");
    // A folder with content sits at the return file's path, so the return file cannot be written
    // there.
    fs::create_directories(exchange() / "QuenbalReturn.json" / "dentro");
    struct Case {
        const char* what;
        std::vector<std::string> extra;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"exchange folder under a file", {"--callback-dir", (blocked / "troca").string()}, "troca"},
        {"return path is a folder", {}, "QuenbalReturn.json"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto run = Till(Sale(c.extra));
        // Here the bridge exits with a failure (code 1, as reported on standard error). The
        // message names the unwritable folder and the path part that blocked it, and no charge is
        // created.
        EXPECT_NE(run.exitCode, 0);
        EXPECT_NE(run.err.find(msg::kPastaSemGravacao), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("quenbal exit code 1"), std::string::npos) << run.err;
        // The reported error text must not contain "Success", so the failure does not read as a
        // success.
        EXPECT_EQ(run.err.find("Success"), std::string::npos) << run.err;
        EXPECT_TRUE(Requests("POST", "/api/v1/FinanceiroMovimento/PixInstantaneo").empty());
    }
}

TEST_F(PointOfSale, AChargeEndingInAnErrorIsCancelledOnThePlatformFirst) {
    // The platform's copy-and-paste text asks for another amount: it is never shown (no QR, no
    // picture for the till), the till hears why, and the charge does not stay payable.
    server_->addFault(
        FaultOn("/api/v1/FinanceiroMovimento/PixInstantaneo", "POST", sandbox::FaultKind::OtherAmount));
    const auto run = Till(Sale());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(Mensagem(run.out), msg::CodigoPixInvalido("valor R$ 12,51 diferente do cobrado, R$ 12,50"));
    // No picture file and no QR download: the charge was never shown. One DELETE removes it from
    // the sandbox.
    EXPECT_FALSE(fs::exists(exchange() / "pix.png"));
    EXPECT_TRUE(Requests("GET", "/qrcode/").empty());
    const auto deletes = Requests("DELETE", "/api/v1/FinanceiroMovimento/Pix/");
    ASSERT_EQ(deletes.size(), 1u);
    EXPECT_FALSE(server_->charge(ChargeIdOf(deletes[0])));
}

TEST_F(PointOfSale, ACreationAnsweredAfterTheTimeOutIsLookedUpAndCancelled) {
    // The platform registers the charge only after the program stopped waiting for the answer.
    server_->addFault(FaultOn("/api/v1/FinanceiroMovimento/PixInstantaneo", "POST",
                              sandbox::FaultKind::Timeout, 1, /*delayMs=*/24000));
    const auto run = Till(Sale({"--timeout", "80"}));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The till hears that there was no connection, while the charge the platform registered late
    // is found and deleted.
    EXPECT_EQ(Mensagem(run.out), msg::kSemConexao);
    const auto deletes = Requests("DELETE", "/api/v1/FinanceiroMovimento/Pix/");
    ASSERT_EQ(deletes.size(), 1u);
    EXPECT_FALSE(server_->charge(ChargeIdOf(deletes[0])));
}

TEST_F(PointOfSale, CommandsDoNotDependOnTiming) {
    // A cancel left from an earlier sale is not this sale's: it is removed at the start.
    fs::create_directories(exchange());
    // A cancel is already waiting before the run starts, so the folder is created here for it.
    WriteCommand("1");
    auto leftover = TillInBackground(Sale({"--minimised"}));
    // Two reads without the run ending show the leftover cancel was discarded. Paying then has to
    // end the run as "sucesso".
    ASSERT_TRUE(WaitForChecks(2));
    ASSERT_TRUE(server_->pay(CreatedChargeId()));
    const auto paid = leftover.get();
    ASSERT_EQ(paid.exitCode, 0) << paid.err;
    const json::Value outcome = json::Parse(paid.out).value_or(json::Value());
    EXPECT_EQ(JsonGetString(&outcome, "status"), "sucesso") << paid.out;

    // A cancel written while the charge is being registered is carried out once it exists.
    server_->clearRequests();
    // Within the same test, the creation answer is now held back 3000 ms. The cancel is written as
    // soon as the creation POST appears in the record, before the charge has an id on the bridge's
    // side.
    server_->addFault(FaultOn("/api/v1/FinanceiroMovimento/PixInstantaneo", "POST",
                              sandbox::FaultKind::Timeout, 1, /*delayMs=*/3000));
    auto early = TillInBackground(Sale({"--minimised"}));
    ASSERT_TRUE(test::PollUntil(
        [&] { return !Requests("POST", "/api/v1/FinanceiroMovimento/PixInstantaneo").empty(); }));
    WriteCommand("1");
    const auto cancelled = early.get();
    ASSERT_EQ(cancelled.exitCode, 0) << cancelled.err;
    // The early cancel is carried out once the charge exists: one DELETE, and the charge is gone.
    EXPECT_EQ(Mensagem(cancelled.out), kCancelada);
    const auto deletes = Requests("DELETE", "/api/v1/FinanceiroMovimento/Pix/");
    ASSERT_EQ(deletes.size(), 1u);
    EXPECT_FALSE(server_->charge(ChargeIdOf(deletes[0])));
}

TEST_F(PointOfSale, ACreationIsNeverSentTwiceAfterADroppedConnection) {
    // Only the first creation has its connection closed. Exactly one creation POST shows the
    // bridge did not resend it, and the till hears the no-connection message.
    server_->addFault(
        FaultOn("/api/v1/FinanceiroMovimento/PixInstantaneo", "POST", sandbox::FaultKind::Close));
    const auto run = Till(Sale({"--timeout", "80"}));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(Mensagem(run.out), msg::kSemConexao);
    EXPECT_EQ(Requests("POST", "/api/v1/FinanceiroMovimento/PixInstantaneo").size(), 1u);
}

TEST_F(PointOfSale, ALoginAnsweredWithAnErrorIsNotAWrongPassword) {
    // Both a server error and a malformed answer at login must give the platform-unavailable
    // message, not the wrong-password one. Faults are cleared between the two kinds.
    for (const auto kind : {sandbox::FaultKind::ServerError, sandbox::FaultKind::Malformed}) {
        server_->clearFaults();
        server_->addFault(FaultOn("/api/v1/Login/Logar", "POST", kind));
        const auto run = Till(Sale());
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(Mensagem(run.out), msg::kPlataformaIndisponivel);
    }
    // Neither failed login reached charge creation.
    EXPECT_TRUE(Requests("POST", "/api/v1/FinanceiroMovimento/PixInstantaneo").empty());
}

}  // namespace
}  // namespace quenbal::e2e
