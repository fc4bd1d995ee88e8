// The self-update end to end: a copy of the real `quenbal` in a folder of its own, on a virtual X
// server, against the `quenbal-sandbox` process, which publishes the next version: a second copy
// whose version resource says so. Shift+Tab and Enter on the update screen (typed with xdotool)
// download it, check it, put it in place of the running copy and start it; the file in place then
// reports the new version. The restarted program is not a child of the test: it is found by the process
// number the first one reports, and ended by the test.
#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/base64.h"
#include "common/device.h"
#include "common/json.h"
#include "common/json_helpers.h"
#include "common/text.h"
#include "tests/e2e/program_environment.h"
#include "tests/e2e/versions.h"
#include "tests/support/process.h"
#include "tests/support/qt_wait.h"
#include "tests/support/sandbox_configuration.h"
#include "tests/support/temp_dir.h"

namespace quenbal::e2e {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kWaitMs = 60000;  // generous: the program may run under sanitizers on a busy machine

// A child process whose standard output and error go to a file, which the processes it starts
// inherit; waits read that file.
class LoggedChild {
  public:
    LoggedChild(const QString& program, const QStringList& arguments, const fs::path& log,
                const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
        : log_(log) {
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.setStandardOutputFile(QString::fromStdString(log.string()), QIODevice::Append);
        process_.setProcessEnvironment(environment);
        process_.start(program, arguments);
        process_.waitForStarted(10000);
    }
    ~LoggedChild() {
        if (running()) {
            process_.terminate();
            if (!process_.waitForFinished(5000)) {
                process_.kill();
                process_.waitForFinished(5000);
            }
        }
    }
    LoggedChild(const LoggedChild&) = delete;
    LoggedChild& operator=(const LoggedChild&) = delete;

    bool running() const { return process_.state() == QProcess::Running; }
    bool WaitForExit(int timeoutMs = kWaitMs) { return process_.waitForFinished(timeoutMs); }
    std::string output() const { return ReadBinaryFile(log_); }
    // Waits until `text` shows in the log after `since`; the rest of its line.
    std::optional<std::string> WaitFor(const std::string& text, std::size_t since = 0,
                                       int timeoutMs = kWaitMs) {
        std::optional<std::string> found;
        test::PollUntil(
            [&] {
                const std::string all = output();
                const std::size_t at = all.find(text, std::min(since, all.size()));
                const std::size_t end = at == std::string::npos ? at : all.find('\n', at);
                if (end != std::string::npos) {
                    found = all.substr(at + text.size(), end - at - text.size());
                }
                return found.has_value();
            },
            timeoutMs, 100);
        return found;
    }
    std::size_t mark() const { return output().size(); }

  private:
    fs::path log_;
    QProcess process_;
};

// A process this test did not start but must end: terminated, then killed, when the test is over.
class Stray {
  public:
    explicit Stray(pid_t pid) : pid_(pid) {}
    ~Stray() {
        if (!Alive()) {
            return;
        }
        ::kill(pid_, SIGTERM);
        if (!test::PollUntil([this] { return !Alive(); }, 10000, 50)) {
            ::kill(pid_, SIGKILL);
            test::PollUntil([this] { return !Alive(); }, 10000, 50);
        }
    }
    Stray(const Stray&) = delete;
    Stray& operator=(const Stray&) = delete;

    // Running, and not a zombie waiting for whoever adopted it.
    bool Alive() const {
        const std::string stat = ReadBinaryFile("/proc/" + std::to_string(pid_) + "/stat");
        const std::size_t paren = stat.rfind(')');
        return paren != std::string::npos && paren + 2 < stat.size() && stat[paren + 2] != 'Z';
    }
    fs::path Executable() const {
        std::error_code ec;
        return fs::read_symlink("/proc/" + std::to_string(pid_) + "/exe", ec);
    }

  private:
    pid_t pid_;
};

// The options answer before any window exists: a display that cannot be opened does not matter.
TEST(CommandLine, VersionAndHelpAnswerWithoutADisplay) {
    const std::vector<std::pair<std::string, std::string>> noDisplay = {{"DISPLAY", ""},
                                                                        {"QT_QPA_PLATFORM", "xcb"}};
    const auto version = test::RunProcess({QUENBAL_EXE, "--version"}, noDisplay, 30);
    EXPECT_EQ(version.exitCode, 0) << version.err;
    EXPECT_EQ(version.out, "quenbal " + GetExeVersionData().ProductVersion + "\n");
    const auto help = test::RunProcess({QUENBAL_EXE, "--help"}, noDisplay, 30);
    EXPECT_EQ(help.exitCode, 0) << help.err;
    EXPECT_TRUE(help.out.starts_with("Uso: quenbal")) << help.out;
    // Any other "--" word is a mistake, never a till's configuration.
    const auto other = test::RunProcess({QUENBAL_EXE, "--versao"}, noDisplay, 30);
    EXPECT_EQ(other.exitCode, 2);
    EXPECT_NE(other.err.find("--versao"), std::string::npos) << other.err;
    EXPECT_TRUE(other.out.empty());
}

class Update : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* program : {"Xvfb", "xdotool"}) {
            if (!test::HaveProgram(program)) {
                GTEST_SKIP() << program << " is not installed (scripts/install-deps.sh installs it)";
            }
        }
        display_ = FreeDisplay();
        ASSERT_FALSE(display_.empty()) << "no virtual X server: " << ReadBinaryFile(dir_ / "xvfb.log");
        sandbox_ = std::make_unique<LoggedChild>(QUENBAL_SANDBOX_EXE, QStringList{"--port", "0"},
                                                 dir_ / "sandbox.log");
        const auto url = sandbox_->WaitFor("listening on ", 0, 20000);
        ASSERT_TRUE(url) << sandbox_->output();
        url_ = std::string(Trim(*url));
        test::WriteSandboxConfiguration(dir_ / "programa", url_, "Quenbal Test Printer");
    }

    // A virtual X server on the first free display number; its output goes to a file like the
    // program's, so its display number is chosen here rather than read back.
    std::string FreeDisplay() {
        for (int number = 90; number < 190; ++number) {
            if (fs::exists("/tmp/.X11-unix/X" + std::to_string(number)) ||
                fs::exists("/tmp/.X" + std::to_string(number) + "-lock")) {
                continue;
            }
            const std::string display = ":" + std::to_string(number);
            xvfb_ = std::make_unique<LoggedChild>("Xvfb",
                                                  QStringList{QString::fromStdString(display), "-screen", "0",
                                                              "800x800x24", "-nolisten", "tcp"},
                                                  dir_ / "xvfb.log");
            if (test::PollUntil([&] { return fs::exists("/tmp/.X11-unix/X" + std::to_string(number)); },
                                20000) &&
                xvfb_->running()) {
                return display;
            }
        }
        return {};
    }

    bool Publish(int version, const fs::path& file) {
        httplib::Client client(url_);
        json::Value body = json::Value::Object();
        json::Value record = json::Value::Object();
        record.add("obrigatoria", "N");
        body.add("version", version).add("file", file.string()).add("record", record);
        const auto answer =
            client.Post("/sandbox/publish-update", json::WriteCompact(body), "application/json");
        return answer && answer->status == 200;
    }

    std::unique_ptr<LoggedChild> StartProgram(const fs::path& program, const QStringList& arguments = {}) {
        const QProcessEnvironment env = ProgramEnvironment(dir_.path(), display_);
        return std::make_unique<LoggedChild>(QString::fromStdString(program.string()), arguments,
                                             dir_ / "programa.log", env);
    }

    // A copy of the built program in a folder of its own, and the next version published; answers
    // the copy's path.
    fs::path InstallWithNextVersionPublished() {
        const fs::path built = QUENBAL_EXE;
        const std::string current = VersionOf(built);
        EXPECT_TRUE(current.starts_with("quenbal ")) << current;
        const std::string version = current.substr(8);
        const std::string next = NextVersion(version);
        const fs::path installed = dir_ / "bin" / "quenbal";
        fs::create_directories(installed.parent_path());
        fs::copy_file(built, installed);
        EXPECT_TRUE(PatchVersion(built, version, next, dir_ / "publicado" / "quenbal"));
        EXPECT_TRUE(Publish(VersionNumberFromText(next), dir_ / "publicado" / "quenbal"));
        return installed;
    }

    bool Control(const std::string& path, const std::string& body) {
        httplib::Client client(url_);
        const auto answer = client.Post(path, body, "application/json");
        return answer && answer->status == 200;
    }

    void Press(const std::string& key) {
        const auto run = test::RunProcess({"xdotool", "key", key}, {{"DISPLAY", display_}}, 60);
        ASSERT_EQ(run.exitCode, 0) << run.err;
    }

    test::TempDir dir_;
    std::unique_ptr<LoggedChild> xvfb_;
    std::unique_ptr<LoggedChild> sandbox_;
    std::string display_;
    std::string url_;
};

TEST_F(Update, EnterInstallsTheNextVersionWhichThenRunsInPlace) {
    const fs::path built = QUENBAL_EXE;
    const std::string current = VersionOf(built);
    ASSERT_TRUE(current.starts_with("quenbal ")) << current;
    const std::string version = current.substr(8);
    const std::string next = NextVersion(version);
    ASSERT_EQ(VersionNumberFromText(next), VersionNumberFromText(version) + 1);

    const fs::path installed = dir_ / "bin" / "quenbal";
    fs::create_directories(installed.parent_path());
    fs::copy_file(built, installed);
    ASSERT_TRUE(PatchVersion(built, version, next, dir_ / "publicado" / "quenbal"));
    ASSERT_EQ(VersionOf(dir_ / "publicado" / "quenbal"), "quenbal " + next);
    ASSERT_TRUE(Publish(VersionNumberFromText(next), dir_ / "publicado" / "quenbal"));

    std::unique_ptr<LoggedChild> program = StartProgram(installed);
    ASSERT_TRUE(program->running());
    ASSERT_TRUE(program->WaitFor("screen shown: ABERTURA/ATUALIZACAO")) << program->output();
    // Enter's default on an optional update is the safe "continue"; the install is one Shift+Tab away.
    ASSERT_TRUE(program->WaitFor("keyboard focus: btnAttSair")) << program->output();
    const std::size_t back = program->mark();
    Press("shift+Tab");
    ASSERT_TRUE(program->WaitFor("keyboard focus: rcAttAtualizar", back)) << program->output();
    const std::size_t enter = program->mark();
    Press("Return");
    const auto pid = program->WaitFor("the updated program runs as process ", enter);
    ASSERT_TRUE(pid) << program->output();
    Stray restarted(static_cast<pid_t>(std::stol(*pid)));
    EXPECT_TRUE(program->WaitForExit()) << "the first run ends after starting the new version";

    EXPECT_EQ(VersionOf(installed), "quenbal " + next);
    EXPECT_EQ(VersionOf(dir_ / "bin" / "old_quenbal"), current);
    EXPECT_FALSE(fs::exists(dir_ / "bin" / "new_quenbal"));
    EXPECT_EQ(fs::status(installed).permissions() & fs::perms::mask, static_cast<fs::perms>(0755));
    // The new version runs from the file in place and finds nothing newer than itself.
    EXPECT_TRUE(restarted.Alive());
    EXPECT_EQ(restarted.Executable(), installed);
    EXPECT_TRUE(program->WaitFor("screen shown: LOGIN/ABERTURA", enter)) << program->output();
    EXPECT_TRUE(restarted.Alive());
    EXPECT_EQ(program->output().find("quenbal: error"), std::string::npos) << program->output();
}

// A till's sale taken over by the updated program: the configuration (with the till's password)
// goes over in an owner-only file that the new process reads and deletes, never on its command line.
TEST_F(Update, ATillsSaleCarriedOnByTheUpdatedProgramKeepsItsConfigurationOffTheCommandLine) {
    const fs::path installed = InstallWithNextVersionPublished();
    // The login is slow, so the update comes while no charge exists.
    ASSERT_TRUE(
        Control("/sandbox/faults",
                R"({"match":"/api/v1/Login","method":"POST","count":1,"kind":"timeout","delay_ms":8000})"));
    const fs::path troca = dir_ / "troca";
    json::Value login = json::Value::Object();
    login.add("email", "ana@padariaboavista.com.br").add("password", "Quenbal@123");
    json::Value charge = json::Value::Object();
    charge.add("amountValue", json::Value::RawNumber("12.5")).add("description", "Venda 7");
    json::Value config = json::Value::Object();
    config.add("callbackFilePath", (troca / "retorno.json").string())
        .add("login", login)
        .add("empresa_idpk", "1")
        .add("financeiro_conta_idpk", "101")
        .add("charge", charge)
        .add("formVisible", true);  // maximised: the window is activated, which starts the update check
    const std::string base64 = EncodeBase64Bytes(json::WriteCompact(config));

    std::unique_ptr<LoggedChild> program = StartProgram(installed, {QString::fromStdString(base64)});
    // No window manager here: the charge window is given the focus, as a desktop would, which
    // starts the update check.
    std::string window;
    ASSERT_TRUE(test::PollUntil(
        [&] {
            window = Trim(
                test::RunProcess({"xdotool", "search", "--name", "Pix$"}, {{"DISPLAY", display_}}, 30).out);
            return !window.empty();
        },
        kWaitMs))
        << program->output();
    window = window.substr(0, window.find('\n'));
    test::RunProcess({"xdotool", "windowfocus", window}, {{"DISPLAY", display_}}, 30);
    const auto pid = program->WaitFor("the updated program runs as process ");
    ASSERT_TRUE(pid) << program->output();
    Stray restarted(static_cast<pid_t>(std::stol(*pid)));
    std::string cmdline = ReadBinaryFile("/proc/" + std::string(Trim(*pid)) + "/cmdline");
    std::vector<std::string> arguments;
    for (std::size_t at = 0; at < cmdline.size();) {
        const std::size_t end = cmdline.find('\0', at);
        arguments.push_back(cmdline.substr(at, end - at));
        at = end == std::string::npos ? cmdline.size() : end + 1;
    }
    ASSERT_EQ(arguments.size(), 3u) << cmdline;
    EXPECT_EQ(arguments[0], installed.string());
    EXPECT_EQ(arguments[1], "--handover");
    EXPECT_EQ(cmdline.find("Quenbal@123"), std::string::npos);
    EXPECT_EQ(cmdline.find(base64.substr(0, 40)), std::string::npos);
    // The new process took the file and deleted it, and carries the sale: its charge is shown.
    const fs::path entrega = arguments[2];
    EXPECT_TRUE(test::PollUntil([&] { return !fs::exists(entrega); }, kWaitMs));
    ASSERT_TRUE(test::PollUntil([&] { return fs::exists(troca / "pix.png"); }, kWaitMs)) << program->output();
    // The till stops the sale; the updated program cancels the charge and answers it.
    ::kill(static_cast<pid_t>(std::stol(*pid)), SIGTERM);
    ASSERT_TRUE(test::PollUntil([&] { return fs::exists(troca / "QuenbalReturn.json"); }, kWaitMs))
        << program->output();
    const json::Value outcome =
        json::Parse(ReadBinaryFile(troca / "QuenbalReturn.json")).value_or(json::Value());
    EXPECT_EQ(JsonGetString(&outcome, "mensagem"), "Cobrança cancelada.");
    EXPECT_EQ(program->output().find("Quenbal@123"), std::string::npos);
}

}  // namespace
}  // namespace quenbal::e2e
