// The self-update as a till meets it, end to end: a copy of the real `quenbal` in a folder of its
// own, started with a minimised sale ("formVisible": false) against the sandbox platform in this
// process, which publishes the next version. Whatever the update - one this program cannot install,
// one that does not run, one that dies at start - the sale is answered by a program that runs, and
// an answer the till has is never taken back by a new version.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "common/base64.h"
#include "common/device.h"
#include "common/digest.h"
#include "common/json.h"
#include "common/json_helpers.h"
#include "common/update_signature.h"
#include "sandbox/sandbox_server.h"
#include "tests/e2e/versions.h"
#include "tests/support/process.h"
#include "tests/support/qt_wait.h"
#include "tests/support/sandbox_configuration.h"
#include "tests/support/temp_dir.h"

namespace quenbal::e2e {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr const char* kAna = "ana@padariaboavista.com.br";
constexpr const char* kSenha = "Quenbal@123";
constexpr const char* kCriarCobranca = "/api/v1/FinanceiroMovimento/PixInstantaneo";
constexpr int kRunMs = 90000;  // generous: the program may run under sanitizers on a busy machine
// A paid charge reaches the till within a few check intervals, never held up by an update.
constexpr auto kPaymentReported = std::chrono::seconds(20);

class TillUpdate : public ::testing::Test {
  protected:
    void SetUp() override {
        sandbox::Options options;
        options.autopaySeconds = 0;  // every charge is paid as soon as it is made
        server_ = std::make_unique<sandbox::SandboxServer>(options);
        server_->start();
        test::WriteSandboxConfiguration(dir_ / "programa", server_->baseUrl(), "Quenbal Test Printer");
        fs::create_directories(installed().parent_path());
        fs::copy_file(QUENBAL_EXE, installed());
        const std::string version = VersionOf(QUENBAL_EXE);
        ASSERT_TRUE(version.starts_with("quenbal ")) << version;
        current_ = version.substr(8);
        next_ = NextVersion(current_);
        ASSERT_EQ(VersionNumberFromText(next_), AppVersionNumber() + 1);
    }
    void TearDown() override { server_->stop(); }

    fs::path installed() const { return dir_ / "bin" / "quenbal"; }
    fs::path returnFile() const { return dir_ / "troca" / "QuenbalReturn.json"; }
    std::string log() const { return ReadBinaryFile(dir_ / "programa.log"); }

    // A copy of `program` that says it is the next version.
    fs::path Forged(const fs::path& program) {
        const fs::path copy = dir_ / "publicado" / "quenbal";
        fs::create_directories(copy.parent_path());
        EXPECT_TRUE(PatchVersion(program, current_, next_, copy));
        return copy;
    }
    fs::path Copy(const fs::path& program) {
        const fs::path copy = dir_ / "publicado" / "quenbal";
        fs::create_directories(copy.parent_path());
        fs::copy_file(program, copy, fs::copy_options::overwrite_existing);
        return copy;
    }
    // Publishes `file` as the next, mandatory version; the sandbox signs the record unless it
    // names its own "assinatura".
    void Publish(const fs::path& file, json::Value record = json::Value::Object()) {
        record.add("obrigatoria", "S");
        ASSERT_TRUE(server_->publishUpdate(VersionNumberFromText(next_), record, file));
    }
    // The record the sandbox would publish for `file`, signed with a key of nobody's.
    json::Value SignedByAnotherKey(const fs::path& file) const {
        const int number = VersionNumberFromText(next_);
        json::Value record = json::Value::Object();
        record.add("obrigatoria", "S")
            .add("versao", std::to_string(number))
            .add("url", server_->baseUrl() + "/updates/" + std::to_string(number) + "/quenbal")
            .add("sha256", Sha256Hex(ReadBinaryFile(file)));
        record.add("assinatura", SignUpdateRecord(record, EncodeBase64Bytes(std::string(32, '\x5A'))));
        return record;
    }
    void SlowDown(const std::string& prefix, const std::string& method, int ms) {
        sandbox::Fault fault;
        fault.pathPrefix = prefix;
        fault.method = method;
        fault.kind = sandbox::FaultKind::Timeout;
        fault.delayMs = ms;
        server_->addFault(fault);
    }

    // The till's minimised sale, started on the installed copy; its output goes to the log.
    void StartSale(QProcess& process) {
        json::Value login = json::Value::Object();
        login.add("email", kAna).add("password", kSenha);
        json::Value charge = json::Value::Object();
        charge.add("amountValue", 9.9);
        json::Value config = json::Value::Object();
        config.add("callbackFilePath", (dir_ / "troca" / "x.json").string())
            .add("login", login)
            .add("empresa_idpk", "1")
            .add("financeiro_conta_idpk", "101")
            .add("charge", charge)
            .add("formVisible", "false");
        WriteTextFile(dir_ / "pdv.json", json::WriteCompact(config));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const auto& [name, value] : std::vector<std::pair<const char*, std::string>>{
                 {"QT_QPA_PLATFORM", "offscreen"},
                 {"QUENBAL_LOG", "debug"},
                 {"QUENBAL_PROGRAM_DIR", (dir_ / "programa").string()},
                 {"XDG_DATA_HOME", (dir_ / "dados").string()},
                 {"QUENBAL_TEST_PRINTER_DIR", (dir_ / "impressora").string()}}) {
            env.insert(QString::fromLatin1(name), QString::fromStdString(value));
        }
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.setStandardOutputFile(QString::fromStdString((dir_ / "programa.log").string()),
                                      QIODevice::Append);
        process.start(QString::fromStdString(installed().string()),
                      {QString::fromStdString((dir_ / "pdv.json").string())});
        ASSERT_TRUE(process.waitForStarted(10000));
    }
    std::size_t Count(const std::string& method, const std::string& prefix) const {
        std::size_t n = 0;
        for (const auto& r : server_->requests()) {
            n += r.method == method && r.path.starts_with(prefix) ? 1 : 0;
        }
        return n;
    }
    bool WaitFor(const std::function<bool()>& condition, int ms = kRunMs) const {
        return test::PollUntil(condition, ms, 50);
    }
    // The requests the platform received, one a line: what a failure needs to be read.
    std::string Requests() const {
        std::string out;
        for (const auto& r : server_->requests()) {
            out += r.method + " " + r.path + "\n";
        }
        return out;
    }
    std::string Outcome(const char* member) const {
        const json::Value outcome = json::Parse(ReadBinaryFile(returnFile())).value_or(json::Value());
        return JsonGetString(&outcome, member);
    }
    // A fresh start for the next case: no charges, updates, faults or files of the last one.
    void Again() {
        server_->reset();
        std::error_code ec;
        fs::remove(returnFile(), ec);
        fs::remove(dir_ / "programa.log", ec);
        fs::remove_all(dir_ / "share", ec);
        fs::remove_all(dir_ / "dados", ec);  // no session of the last case: every sale logs in
        fs::remove(dir_ / "bin" / "old_quenbal", ec);
        fs::copy_file(QUENBAL_EXE, installed(), fs::copy_options::overwrite_existing, ec);
    }

    test::TempDir dir_;
    std::unique_ptr<sandbox::SandboxServer> server_;
    std::string current_;
    std::string next_;
};

// The update screen used to stay up over the sale whenever the install could not start, and the
// charge was not checked meanwhile: a paid sale never reached the till.
TEST_F(TillUpdate, AnUpdateThisProgramCannotInstallNeverHoldsUpThePayment) {
    struct Case {
        const char* name;
        std::function<void()> publish;
    };
    const std::vector<Case> cases = {
        {"a record without a download",
         [this] { server_->publishUpdate(VersionNumberFromText(next_), json::Value::Object()); }},
        {"an unsigned record",
         [this] {
             json::Value record = json::Value::Object();
             record.add("assinatura", "");
             Publish(Forged(QUENBAL_EXE), record);
         }},
        {"a record signed by another key",
         [this] {
             const fs::path file = Forged(QUENBAL_EXE);
             Publish(file, SignedByAnotherKey(file));
         }},
        {"a program the package manager installed",
         [this] {
             fs::create_directories(dir_ / "share" / "quenbal");
             Publish(Forged(QUENBAL_EXE));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Again();
        c.publish();
        QProcess sale;
        StartSale(sale);
        ASSERT_TRUE(WaitFor([this] { return Count("POST", kCriarCobranca) > 0; })) << log();
        const auto created = Clock::now();
        ASSERT_TRUE(WaitFor([this] { return fs::exists(returnFile()); })) << log();
        EXPECT_LT(Clock::now() - created, kPaymentReported);
        ASSERT_TRUE(sale.waitForFinished(kRunMs)) << log();
        EXPECT_EQ(sale.exitCode(), 0) << log();
        EXPECT_EQ(Outcome("status"), "sucesso") << log();
        // Nothing was downloaded, and the program in place is the one that ran.
        EXPECT_EQ(Count("GET", "/updates/"), 0u);
        EXPECT_EQ(VersionOf(installed()), "quenbal " + current_);
        EXPECT_NE(log().find("cannot install"), std::string::npos) << log();
    }
}

// The install starts before the charge exists; the till cancels meanwhile (its command, or a stop
// signal). Its "Cobrança cancelada." stands: the new version is installed for the next sale, not
// started over this one, and nobody makes a charge.
TEST_F(TillUpdate, ACancelDuringTheInstallIsNeverUndoneByTheNewVersion) {
    struct Case {
        const char* name;
        std::function<void(QProcess&)> cancel;
    };
    const std::vector<Case> cases = {
        {"the till's command 1",
         [this](QProcess&) {
             fs::create_directories(dir_ / "troca");
             WriteTextFile(dir_ / "troca" / ".comando", "1");
             fs::rename(dir_ / "troca" / ".comando", dir_ / "troca" / "paramsPix.txt");
         }},
        {"a stop signal", [](QProcess& sale) { sale.terminate(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Again();
        Publish(Forged(QUENBAL_EXE));
        SlowDown("/api/v1/Login", "POST", 6000);
        SlowDown("/updates/", "GET", 3000);
        QProcess sale;
        StartSale(sale);
        ASSERT_TRUE(WaitFor([this] { return Count("GET", "/updates/") > 0; })) << log();
        c.cancel(sale);
        ASSERT_TRUE(sale.waitForFinished(kRunMs)) << log();
        // Time enough for a restarted version to have made its charge.
        std::this_thread::sleep_for(std::chrono::seconds(8));
        EXPECT_EQ(Outcome("mensagem"), "Cobrança cancelada.") << log();
        EXPECT_EQ(Count("POST", kCriarCobranca), 0u) << log();
        EXPECT_EQ(log().find("the updated program runs as process"), std::string::npos) << log();
        EXPECT_EQ(VersionOf(installed()), "quenbal " + next_) << "installed for the next sale";
    }
}

// A download with the record's digest that does not run here as the promised version never takes
// the program's place; one that runs that check but dies at start is put back. Either way the
// running version makes the charge and answers the sale.
TEST_F(TillUpdate, AnUpdateThatDoesNotRunAsTheNewVersionNeverReplacesTheProgram) {
    struct Case {
        const char* name;
        std::function<fs::path()> file;
        bool swappedThenRolledBack;
    };
    const std::vector<Case> cases = {
        {"/bin/false", [this] { return Copy("/bin/false"); }, false},
        {"a build that still says the running version", [this] { return Copy(QUENBAL_EXE); }, false},
        {"a version that dies at start", [this] { return Forged(QUENBAL_UPDATE_STAND_IN_EXE); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Again();
        Publish(c.file());
        SlowDown("/api/v1/Login", "POST", 4000);  // the install starts before the charge exists
        QProcess sale;
        StartSale(sale);
        ASSERT_TRUE(sale.waitForFinished(kRunMs)) << log();
        EXPECT_EQ(sale.exitCode(), 0) << log();
        EXPECT_EQ(Outcome("status"), "sucesso") << log();
        EXPECT_EQ(Count("GET", "/updates/"), 1u) << Requests();
        EXPECT_EQ(Count("POST", kCriarCobranca), 1u) << Requests();
        EXPECT_EQ(VersionOf(installed()), "quenbal " + current_) << log();
        EXPECT_EQ(log().find("the updated program runs as process") != std::string::npos,
                  c.swappedThenRolledBack)
            << log();
        if (c.swappedThenRolledBack) {
            EXPECT_NE(log().find("the previous version is back in place"), std::string::npos) << log();
        }
        // The next start finds the same update and refuses it the same way: no loop of installs.
    }
}

// A release's record, signed by the tool with a private key (here the sandbox's), verifies with
// that key's public half and with nothing else.
TEST(SignUpdate, TheToolSignsWhatTheProgramVerifies) {
    const auto run =
        test::RunProcess({QUENBAL_SIGN_UPDATE_EXE, "--key",
                          std::string(QUENBAL_SOURCE_DIR) + "/resources/sandbox/update-signing.key",
                          "--version", "1001", "--url", "https://downloads.example/1001/quenbal", "--file",
                          QUENBAL_UPDATE_STAND_IN_EXE, "--mandatory"},
                         {}, 30);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::optional<json::Value> record = json::Parse(run.out);
    ASSERT_TRUE(record && record->isObject()) << run.out;
    EXPECT_EQ(JsonGetString(&*record, "sha256"), Sha256Hex(ReadBinaryFile(QUENBAL_UPDATE_STAND_IN_EXE)));
    EXPECT_EQ(JsonGetString(&*record, "obrigatoria"), "S");
    EXPECT_TRUE(UpdateRecordSigned(*record, BuildUpdateKeys(true)));
    EXPECT_FALSE(UpdateRecordSigned(*record, BuildUpdateKeys(false)));
    const auto noKey = test::RunProcess({QUENBAL_SIGN_UPDATE_EXE, "--version", "1001"}, {}, 30);
    EXPECT_EQ(noKey.exitCode, 2);
    EXPECT_TRUE(noKey.out.empty());
}

// The platform's address carries the password: plain http to another machine is refused at start.
TEST_F(TillUpdate, AClearTextPlatformOnAnotherMachineIsRefused) {
    json::Value endpoints = json::Value::Object();
    endpoints.add("api_sandbox", "http://192.0.2.10:8080").add("config_db", server_->baseUrl());
    json::Value config = json::Value::Object();
    config.add("ambiente", "S").add("impressora", "Quenbal Test Printer").add("endpoints", endpoints);
    WriteTextFile(dir_ / "programa" / "Configuration.json", json::WriteCompact(config));
    QProcess sale;
    StartSale(sale);
    EXPECT_TRUE(WaitFor([this] { return log().find("http://192.0.2.10:8080") != std::string::npos; }, 30000))
        << log();
    EXPECT_NE(log().find("não é https://"), std::string::npos) << log();
    sale.terminate();
    sale.waitForFinished(kRunMs);
}

}  // namespace
}  // namespace quenbal::e2e
