// The operator's charge end to end, with the keyboard alone: the real `quenbal` executable on a
// virtual X server (Xvfb), typed into with xdotool, against the `quenbal-sandbox` process. The
// program's debug lines ("screen shown: ...", "keyboard focus: ...") say when it is ready for the
// next keys; the QR code is read back from a picture of the screen with zbarimg.
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "common/json.h"
#include "common/json_helpers.h"
#include "common/text.h"
#include "tests/e2e/program_environment.h"
#include "tests/support/process.h"
#include "tests/support/qt_wait.h"
#include "tests/support/sandbox_configuration.h"
#include "tests/support/temp_dir.h"

namespace quenbal::e2e {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kWaitMs = 60000;  // generous: the program may run under sanitizers on a busy machine

// A child process whose standard output and error are gathered as they come.
class Child {
  public:
    // `withErrors`: standard error is gathered too, else dropped.
    Child(const QString& program, const QStringList& arguments, bool withErrors = true,
          const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
        if (withErrors) {
            process_.setProcessChannelMode(QProcess::MergedChannels);
        } else {
            process_.setStandardErrorFile(QProcess::nullDevice());
        }
        process_.setProcessEnvironment(environment);
        process_.start(program, arguments);
        process_.waitForStarted(10000);
    }
    ~Child() {
        if (process_.state() != QProcess::NotRunning) {
            process_.terminate();
            if (!process_.waitForFinished(5000)) {
                process_.kill();
                process_.waitForFinished(5000);
            }
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool running() const { return process_.state() == QProcess::Running; }
    qint64 pid() const { return process_.processId(); }
    // Waits until the process has ended by itself; its exit code, or nothing.
    std::optional<int> WaitForExit(int timeoutMs = kWaitMs) {
        if (process_.state() != QProcess::NotRunning && !process_.waitForFinished(timeoutMs)) {
            return std::nullopt;
        }
        Read(0);
        return process_.exitStatus() == QProcess::NormalExit ? std::optional<int>(process_.exitCode())
                                                             : std::nullopt;
    }
    // Where the output has reached: a later wait looks only at what comes after it.
    std::size_t mark() {
        Read(0);
        return output_.size();
    }
    // Waits until `text` shows in the output after `since`; the rest of the line, or nothing.
    std::optional<std::string> WaitFor(const std::string& text, std::size_t since = 0,
                                       int timeoutMs = kWaitMs) {
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        while (true) {
            const std::size_t at = output_.find(text, since);
            if (at != std::string::npos) {
                const std::size_t end = output_.find('\n', at);
                if (end != std::string::npos) {
                    return output_.substr(at + text.size(), end - at - text.size());
                }
            }
            if (Clock::now() >= deadline || (!running() && !Read(0))) {
                return std::nullopt;
            }
            Read(100);
        }
    }
    const std::string& output() {
        Read(0);
        return output_;
    }

  private:
    bool Read(int waitMs) {
        if (waitMs > 0 && running()) {
            process_.waitForReadyRead(waitMs);
        }
        const QByteArray more = process_.readAll();
        output_.append(more.constData(), static_cast<std::size_t>(more.size()));
        return !more.isEmpty();
    }

    QProcess process_;
    std::string output_;
};

bool Have(std::initializer_list<const char*> programs, std::string* missing) {
    for (const char* program : programs) {
        if (!test::HaveProgram(program)) {
            *missing = program;
            return false;
        }
    }
    return true;
}

class Operator : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string missing;
        if (!Have({"Xvfb", "xdotool", "xwd", "zbarimg"}, &missing)) {
            GTEST_SKIP() << missing << " is not installed (scripts/install-deps.sh installs it)";
        }
        xvfb_ = std::make_unique<Child>(
            "Xvfb", QStringList{"-displayfd", "1", "-screen", "0", "800x800x24", "-nolisten", "tcp"}, false);
        const auto number = xvfb_->WaitFor("", 0, 20000);  // the display's number, on a line of its own
        ASSERT_TRUE(number && !Trim(*number).empty()) << xvfb_->output();
        display_ = ":" + std::string(Trim(*number));

        sandbox_ = std::make_unique<Child>(QUENBAL_SANDBOX_EXE, QStringList{"--port", "0"});
        const auto url = sandbox_->WaitFor("listening on ", 0, 20000);
        ASSERT_TRUE(url) << sandbox_->output();
        url_ = Trim(*url);
        test::WriteSandboxConfiguration(dir_ / "programa", url_, "Quenbal Test Printer");
    }

    void StartProgram(QProcessEnvironment env = {}) {
        if (env.isEmpty()) {
            env = ProgramEnvironment(dir_.path(), display_);
        }
        program_ = std::make_unique<Child>(QUENBAL_EXE, QStringList{}, true, env);
        ASSERT_TRUE(program_->running());
    }

    // xdotool on the virtual display: the keys go to the window that has the focus.
    void Keys(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), "xdotool");
        const auto run = test::RunProcess(arguments, {{"DISPLAY", display_}}, 60);
        ASSERT_EQ(run.exitCode, 0) << run.err;
    }
    void Type(const std::string& text) { Keys({"type", "--delay", "20", text}); }
    void Press(const std::string& key) { Keys({"key", key}); }

    // A picture of the whole virtual screen, kept with the tests' screenshots.
    fs::path Shot(const std::string& name) {
        const fs::path folder = fs::path(QUENBAL_BINARY_DIR) / "screenshots" / "e2e";
        fs::create_directories(folder);
        const fs::path file = folder / (name + ".xwd");
        const auto run =
            test::RunProcess({"xwd", "-root", "-silent", "-out", file.string()}, {{"DISPLAY", display_}}, 30);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        return file;
    }
    static std::string QrCodeIn(const fs::path& picture) {
        return std::string(Trim(test::RunProcess({"zbarimg", "-q", "--raw", picture.string()}, {}, 30).out));
    }

    // The sandbox's own controls, over HTTP.
    // Every platform request the sandbox has received so far, oldest first (none when it does not answer).
    std::vector<json::Value> AllRequests() {
        httplib::Client client(url_);
        const auto answer = client.Get("/sandbox/requests");
        const auto list = answer && answer->status == 200 ? json::Parse(answer->body) : std::nullopt;
        return list && list->isArray() ? list->items() : std::vector<json::Value>{};
    }
    std::string ChargeBeingChecked() {
        const std::string prefix = "/api/v1/FinanceiroMovimento/PixInstantaneo/";
        std::string id;
        for (const json::Value& request : Requests("GET", prefix)) {
            id = JsonGetString(&request, "path").substr(prefix.size());
        }
        return id;
    }
    // A control route of the sandbox; true when it answered "sucesso".
    bool Control(const std::string& path, const std::string& body = "{}") {
        httplib::Client client(url_);
        const auto answer = client.Post(path, body, "application/json");
        const auto parsed = answer ? json::Parse(answer->body) : std::nullopt;
        return parsed && JsonGetString(&*parsed, "status") == "sucesso";
    }
    // The platform requests received so far, as "METHOD path" with the Authorization header's token.
    std::vector<std::pair<std::string, std::string>> Received() {
        std::vector<std::pair<std::string, std::string>> out;
        for (const json::Value& request : AllRequests()) {
            out.emplace_back(JsonGetString(&request, "method") + " " + JsonGetString(&request, "path"),
                             JsonGetString(&request, "headers.Authorization"));
        }
        return out;
    }
    // The body of the last charge creation the sandbox received, parsed.
    json::Value LastCreation() {
        const auto posts = Requests("POST", "/api/v1/FinanceiroMovimento/PixInstantaneo");
        const std::string body = posts.empty() ? std::string() : JsonGetString(&posts.back(), "body");
        return json::Parse(body).value_or(json::Value());
    }
    // Asks the program's visible window to close, as a window manager's close button does.
    void CloseWindow() {
        const auto found =
            test::RunProcess({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(program_->pid())},
                             {{"DISPLAY", display_}}, 30);
        const std::string window(Trim(found.out.substr(0, found.out.find('\n'))));
        ASSERT_FALSE(window.empty()) << found.err;
        const auto run = test::RunProcess({QUENBAL_CLOSE_WINDOW_EXE, window}, {{"DISPLAY", display_}}, 30);
        ASSERT_EQ(run.exitCode, 0) << run.err;
    }
    // Logs in from the login screen with the keyboard and waits for the charge screen's amount.
    void LogIn(const std::string& email = "ana@padariaboavista.com.br",
               const std::string& senha = "Quenbal@123") {
        ASSERT_TRUE(program_->WaitFor("keyboard focus: edtUsuario")) << program_->output();
        Type(email);
        Press("Tab");
        Type(senha);
        const std::size_t login = program_->mark();
        Press("Return");
        ASSERT_TRUE(program_->WaitFor("keyboard focus: edtValor", login)) << program_->output();
    }
    // The requests the sandbox received with `method` on a path starting with `prefix`.
    std::vector<json::Value> Requests(const std::string& method, const std::string& prefix) {
        std::vector<json::Value> found;
        for (const json::Value& request : AllRequests()) {
            if (JsonGetString(&request, "method") == method &&
                JsonGetString(&request, "path").starts_with(prefix)) {
                found.push_back(request);
            }
        }
        return found;
    }
    bool AddFault(const std::string& body) {
        httplib::Client client(url_);
        const auto answer = client.Post("/sandbox/faults", body, "application/json");
        return answer && answer->status == 200;
    }
    // Types 12,50 on the charge screen and waits for the PIX screen; answers the charge's key.
    std::string Charge1250() {
        const std::size_t charge = program_->mark();
        Type("1250");
        Press("Return");
        EXPECT_TRUE(program_->WaitFor("screen shown: FINANCEIRO/PIX", charge)) << program_->output();
        std::string id;
        EXPECT_TRUE(test::PollUntil([&] { return !(id = ChargeBeingChecked()).empty(); }, kWaitMs));
        return id;
    }
    void ExpectNoErrorDialog() {
        const std::string& out = program_->output();
        EXPECT_EQ(out.find("Acesso não autorizado"), std::string::npos) << out;
        EXPECT_EQ(out.find("quenbal: error"), std::string::npos) << out;
    }
    json::Value Pay(const std::string& id) {
        httplib::Client client(url_);
        const auto answer =
            client.Post("/sandbox/pay/" + id, R"({"fmp_pagador_nome":"Maria Souza"})", "application/json");
        return answer && answer->status == 200 ? json::Parse(answer->body).value_or(json::Value())
                                               : json::Value();
    }

    test::TempDir dir_;
    std::unique_ptr<Child> xvfb_;
    std::unique_ptr<Child> sandbox_;
    std::unique_ptr<Child> program_;
    std::string display_;
    std::string url_;
};

// The amount typed with a Home in the middle, after the zero-amount warning was closed with Enter:
// the warning gives the keyboard back to the amount and every digit lands at its end.
TEST_F(Operator, TheZeroAmountWarningClosesWithEnterAndDigitsAlwaysAppend) {
    StartProgram();
    LogIn();
    const std::size_t zero = program_->mark();
    Press("Return");
    ASSERT_TRUE(program_->WaitFor("screen shown: APPLICATION/MESSAGE", zero)) << program_->output();
    ASSERT_TRUE(program_->WaitFor("keyboard focus: rcMessageButton", zero)) << program_->output();
    Type("9");  // typed at the dialog: goes nowhere
    Shot("operador_aviso_valor_zero");
    const std::size_t closed = program_->mark();
    Press("Return");
    ASSERT_TRUE(program_->WaitFor("screen shown: FINANCEIRO/COBRANCA", closed)) << program_->output();
    ASSERT_TRUE(program_->WaitFor("keyboard focus: edtValor", closed)) << program_->output();

    const std::size_t charge = program_->mark();
    Type("125");
    Press("Home");
    Type("3");
    Press("Tab");
    ASSERT_TRUE(program_->WaitFor("keyboard focus: edtMensagem", charge)) << program_->output();
    Type("Cafe");
    Press("Return");
    ASSERT_TRUE(program_->WaitFor("screen shown: FINANCEIRO/PIX", charge)) << program_->output();
    const auto posts = Requests("POST", "/api/v1/FinanceiroMovimento/PixInstantaneo");
    ASSERT_EQ(posts.size(), 1u);
    const std::string body = JsonGetString(&posts[0], "body");
    const auto sent = json::Parse(body);
    ASSERT_TRUE(sent) << body;
    EXPECT_NE(body.find("\"fmp_valor\":12.53"), std::string::npos) << body;
    EXPECT_EQ(body.find("\"fmp_valor\":31.25"), std::string::npos) << body;
}

// A charge the platform refuses: its error dialog closes with Enter, and again with Escape.
TEST_F(Operator, TheErrorDialogClosesWithEnterAndWithEscape) {
    StartProgram();
    LogIn();
    ASSERT_TRUE(AddFault(R"({"match": "/api/v1/FinanceiroMovimento/PixInstantaneo", "method": "POST",)"
                         R"( "count": 2, "kind": "500"})"));
    for (const char* key : {"Return", "Escape"}) {
        SCOPED_TRACE(key);
        const std::size_t charge = program_->mark();
        Type("700");
        Press("Return");
        ASSERT_TRUE(program_->WaitFor("screen shown: APPLICATION/MESSAGE", charge)) << program_->output();
        ASSERT_TRUE(program_->WaitFor("keyboard focus: rcMessageButton", charge)) << program_->output();
        Shot(std::string("operador_erro_") + key);
        const std::size_t closed = program_->mark();
        Press(key);
        ASSERT_TRUE(program_->WaitFor("screen shown: FINANCEIRO/COBRANCA", closed)) << program_->output();
        ASSERT_TRUE(program_->WaitFor("keyboard focus: edtValor", closed)) << program_->output();
        Press("ctrl+a");
        for (int i = 0; i < 4; ++i) {
            Press("BackSpace");
        }
    }
}

// "Manter" or "Excluir" when the PIX screen is closed: reached with Tab and the arrows, the focused
// button ringed on the screen; Enter on "Excluir" deletes the charge on the platform.
TEST_F(Operator, ManterAndExcluirAreReachedByKeyboardAndExcluirDeletes) {
    StartProgram();
    LogIn();
    const std::size_t charge = program_->mark();
    Type("990");
    Press("Return");
    ASSERT_TRUE(program_->WaitFor("screen shown: FINANCEIRO/PIX", charge)) << program_->output();
    std::string id;
    ASSERT_TRUE(test::PollUntil([&] { return !(id = ChargeBeingChecked()).empty(); }, kWaitMs));

    const std::size_t question = program_->mark();
    Press("Escape");  // closing the PIX screen asks
    ASSERT_TRUE(program_->WaitFor("screen shown: APPLICATION/MESSAGE", question)) << program_->output();
    ASSERT_TRUE(program_->WaitFor("keyboard focus: Rectangle3", question)) << program_->output();  // Manter
    ASSERT_TRUE(program_->WaitFor("dialog buttons ready", question)) << program_->output();
    const std::size_t moves = program_->mark();
    Press("Tab");
    ASSERT_TRUE(program_->WaitFor("keyboard focus: Rectangle6", moves)) << program_->output();  // Excluir
    const std::size_t right = program_->mark();
    Press("Right");
    ASSERT_TRUE(program_->WaitFor("keyboard focus: Rectangle3", right)) << program_->output();
    const std::size_t left = program_->mark();
    Press("Left");
    ASSERT_TRUE(program_->WaitFor("keyboard focus: Rectangle6", left)) << program_->output();
    Shot("operador_excluir_focado");
    const std::size_t deleting = program_->mark();
    Press("Return");
    ASSERT_TRUE(test::PollUntil(
        [&] { return !Requests("DELETE", "/api/v1/FinanceiroMovimento/Pix").empty(); }, kWaitMs))
        << program_->output();
    EXPECT_TRUE(program_->WaitFor("screen shown: FINANCEIRO/COBRANCA", deleting)) << program_->output();
}

TEST_F(Operator, TheKeyboardAloneChargesAndSeesThePayment) {
    StartProgram();
    LogIn();
    if (HasFatalFailure()) {
        return;
    }

    const std::size_t charge = program_->mark();
    Type("1250");
    Press("Return");
    ASSERT_TRUE(program_->WaitFor("screen shown: FINANCEIRO/PIX", charge)) << program_->output();
    // The QR image arrives on its own after the screen: look until a picture holds it.
    std::string read;
    const auto deadline = Clock::now() + std::chrono::milliseconds(kWaitMs);
    while (read.empty() && Clock::now() < deadline) {
        read = QrCodeIn(Shot("operador_qrcode"));
    }
    ASSERT_FALSE(read.empty()) << "no QR code on the screen";
    std::string id;
    ASSERT_TRUE(test::PollUntil([&] { return !(id = ChargeBeingChecked()).empty(); }, kWaitMs));

    const std::size_t payment = program_->mark();
    const json::Value paid = Pay(id);
    EXPECT_EQ(read, JsonGetString(&paid, "registros[0].fmp_hash"));
    EXPECT_EQ(JsonGetString(&paid, "registros[0].fmp_valor"), "12.50");
    // The paid view takes the focus on its "Continuar" button; Enter goes back to a new charge.
    ASSERT_TRUE(program_->WaitFor("keyboard focus: rcBtnAvancar", payment)) << program_->output();
    Shot("operador_pago");
    const std::size_t back = program_->mark();
    Press("Return");
    EXPECT_TRUE(program_->WaitFor("screen shown: FINANCEIRO/COBRANCA", back)) << program_->output();
    EXPECT_EQ(program_->output().find("quenbal: error"), std::string::npos) << program_->output();
}

// The platform forgot every token between two runs (a restart): the second login is answered from
// the login cache with a token the platform refuses. The first request logs in once more by itself;
// the operator sees the charge screen and the charge reaches the platform with the new token.
TEST_F(Operator, ALoginAnsweredFromTheCacheAfterAPlatformRestartStillCharges) {
    StartProgram();
    LogIn();
    program_.reset();  // quit
    ASSERT_TRUE(Control("/sandbox/expire-tokens"));
    const std::size_t before = Received().size();
    StartProgram();
    LogIn();
    const std::string id = Charge1250();
    ASSERT_FALSE(id.empty());
    const auto requests = Received();
    bool loggedInAgain = false;
    bool created = false;
    for (std::size_t n = before; n < requests.size(); ++n) {
        const std::string& line = requests[n].first;
        loggedInAgain = loggedInAgain || line == "POST /api/v1/Login/Logar";
        if (line == "POST /api/v1/FinanceiroMovimento/PixInstantaneo") {
            created = true;
            EXPECT_TRUE(loggedInAgain) << "the charge went out with the new token";
        }
    }
    EXPECT_TRUE(created);
    const json::Value paid = Pay(id);
    EXPECT_EQ(JsonGetString(&paid, "registros[0].fmp_valor"), "12.50");
    ExpectNoErrorDialog();
}

// Tokens refused in the middle of a session: on the charge screen the next charge works after one
// new login; on the PIX screen the checks go on and the payment is seen.
TEST_F(Operator, TokensExpiredMidSessionCostOneNewLoginEach) {
    StartProgram();
    LogIn();
    ASSERT_TRUE(Control("/sandbox/expire-tokens"));  // on the charge screen
    const std::string id = Charge1250();
    ASSERT_FALSE(id.empty());
    ASSERT_TRUE(Control("/sandbox/expire-tokens"));  // on the PIX screen, while waiting
    const std::size_t payment = program_->mark();
    const json::Value paid = Pay(id);
    EXPECT_EQ(JsonGetString(&paid, "registros[0].fmp_valor"), "12.50");
    ASSERT_TRUE(program_->WaitFor("keyboard focus: rcBtnAvancar", payment)) << program_->output();
    int logins = 0;
    for (const auto& [line, authorization] : Received()) {
        logins += line == "POST /api/v1/Login/Logar" ? 1 : 0;
    }
    EXPECT_EQ(logins, 3) << "the first login and one for each time the tokens were refused";
    Shot("operador_sessao_renovada_pago");
    ExpectNoErrorDialog();
}

// The password was changed on the web: the session cannot be renewed, so the operator is back on the
// login screen with the e-mail filled (the password box takes the focus) and one clear message.
TEST_F(Operator, APasswordChangedOnTheWebLeadsBackToTheLoginOnce) {
    StartProgram();
    LogIn();
    ASSERT_TRUE(
        Control("/sandbox/set-password", R"({"email":"ana@padariaboavista.com.br","senha":"Trocada@1"})"));
    const std::size_t charge = program_->mark();
    Type("1250");
    Press("Return");
    ASSERT_TRUE(program_->WaitFor("screen shown: LOGIN/ABERTURA", charge)) << program_->output();
    ASSERT_TRUE(program_->WaitFor("screen shown: APPLICATION/MESSAGE", charge)) << program_->output();
    Shot("operador_sessao_expirada");
    // The e-mail is filled in: the login screen gave the password box the keyboard.
    ASSERT_TRUE(program_->WaitFor("keyboard focus: edtSenha", charge)) << program_->output();
    // No loop: one message, and nothing more comes after it.
    std::this_thread::sleep_for(std::chrono::seconds(3));
    const std::string out = program_->output();
    std::size_t dialogs = 0;
    for (std::size_t at = out.find("screen shown: APPLICATION/MESSAGE", charge); at != std::string::npos;
         at = out.find("screen shown: APPLICATION/MESSAGE", at + 1)) {
        ++dialogs;
    }
    EXPECT_EQ(dialogs, 1u) << out;
    EXPECT_EQ(out.rfind("screen shown: "), out.rfind("screen shown: APPLICATION/MESSAGE")) << out;
    ExpectNoErrorDialog();
}

// The profile link carries the operator's password: it reaches the browser through a private local
// page, so neither the desktop's opener nor the browser has it in its arguments.
TEST_F(Operator, AFrontEndLinkNeverShowsOnTheOpenersCommandLine) {
    // The desktop's opener, as the program finds it: records its process and the page it was given.
    const fs::path bin = dir_ / "bin";
    const fs::path seen = dir_ / "aberto";
    fs::create_directories(bin);
    fs::create_directories(seen);
    WriteTextFile(bin / "xdg-open",
                  "#!/bin/sh\n"
                  "page=$(printf '%s' \"$1\" | sed 's|^file://||')\n"
                  "cp \"$page\" '" +
                      (seen / "pagina.html").string() +
                      "'\n"
                      "stat -c %a \"$page\" > '" +
                      (seen / "modo").string() +
                      "'\n"
                      "echo $$ > '" +
                      (seen / "pid.tmp").string() +
                      "'\n"
                      "mv '" +
                      (seen / "pid.tmp").string() + "' '" + (seen / "pid").string() +
                      "'\n"
                      "trap 'kill $! 2>/dev/null; exit 0' TERM\n"
                      "sleep 60 &\n"
                      "wait\n");
    fs::permissions(bin / "xdg-open", static_cast<fs::perms>(0755));
    QProcessEnvironment env = ProgramEnvironment(dir_.path(), display_);
    env.insert("PATH", QString::fromStdString(bin.string()) + ":" + env.value("PATH"));
    for (const char* name : {"BROWSER", "DEFAULT_BROWSER", "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION"}) {
        env.remove(name);
    }
    StartProgram(env);
    LogIn();
    if (HasFatalFailure()) {
        return;
    }
    // Tab to the profile button, open the panel, open "Meu perfil".
    const std::size_t tabs = program_->mark();
    bool onProfile = false;
    for (int i = 0; i < 12 && !onProfile; ++i) {
        const std::size_t before = program_->mark();
        Press("Tab");
        program_->WaitFor("keyboard focus: ", before, 5000);
        onProfile = program_->output().find("keyboard focus: crPerfil", tabs) != std::string::npos;
    }
    ASSERT_TRUE(onProfile) << program_->output();
    const std::size_t perfil = program_->mark();
    Press("Return");
    ASSERT_TRUE(program_->WaitFor("keyboard focus: rcEditarPerfil", perfil)) << program_->output();
    Press("Return");
    ASSERT_TRUE(test::PollUntil([&] { return fs::exists(seen / "pid"); }, kWaitMs)) << program_->output();
    const std::string pid(Trim(ReadBinaryFile(seen / "pid")));
    std::string cmdline = ReadBinaryFile("/proc/" + pid + "/cmdline");
    ::kill(static_cast<pid_t>(std::stol(pid)), SIGTERM);
    std::replace(cmdline.begin(), cmdline.end(), '\0', ' ');

    // The opener got a local page's name, and the page forwards to the link with the password.
    EXPECT_NE(cmdline.find("file://"), std::string::npos) << cmdline;
    for (const std::string& secret :
         {std::string("Quenbal@123"), std::string("encode"), std::string("UXVlbmJhbEAxMjM")}) {
        EXPECT_EQ(cmdline.find(secret), std::string::npos) << cmdline;
    }
    const std::string page = ReadBinaryFile(seen / "pagina.html");
    EXPECT_NE(page.find("http-equiv=\"refresh\" content=\"0;url=http"), std::string::npos) << page;
    EXPECT_NE(page.find("encode="), std::string::npos) << page;
    EXPECT_EQ(std::string(Trim(ReadBinaryFile(seen / "modo"))), "600");
    EXPECT_EQ(program_->output().find("Quenbal@123"), std::string::npos);
}

// Two sales in a row without the mouse: the first paid, Enter on "Continuar", and the amount box has
// the keyboard again for the second.
TEST_F(Operator, TwoSalesInARowAreTypedWithoutTheMouse) {
    StartProgram();
    LogIn();
    const std::string id = Charge1250();
    ASSERT_FALSE(id.empty());
    const std::size_t payment = program_->mark();
    const json::Value paid = Pay(id);
    ASSERT_EQ(JsonGetString(&paid, "registros[0].fmp_valor"), "12.50");
    ASSERT_TRUE(program_->WaitFor("keyboard focus: rcBtnAvancar", payment)) << program_->output();
    const std::size_t back = program_->mark();
    Press("Return");
    ASSERT_TRUE(program_->WaitFor("screen shown: FINANCEIRO/COBRANCA", back)) << program_->output();
    ASSERT_TRUE(program_->WaitFor("keyboard focus: edtValor", back)) << program_->output();
    const std::size_t second = program_->mark();
    Type("3475");
    Press("Return");
    ASSERT_TRUE(program_->WaitFor("screen shown: FINANCEIRO/PIX", second)) << program_->output();
    EXPECT_EQ(Requests("POST", "/api/v1/FinanceiroMovimento/PixInstantaneo").size(), 2u);
    const json::Value body = LastCreation();
    ASSERT_NE(body.at("registros[0].fmp_valor"), nullptr);
    EXPECT_EQ(body.at("registros[0].fmp_valor")->text(), "34.75");
    ExpectNoErrorDialog();
}

// Escape on the account list of a newly chosen company: the previous company and account come back,
// and the next charge is filed under that account.
TEST_F(Operator, EscapeOnTheAccountListAfterACompanyChangeKeepsThePreviousAccount) {
    StartProgram();
    ASSERT_TRUE(program_->WaitFor("keyboard focus: edtUsuario")) << program_->output();
    Type("carlos@mercadomendes.com.br");
    Press("Tab");
    Type("Quenbal@123");
    const std::size_t login = program_->mark();
    Press("Return");
    // The first choice: Mendes & Filhos (first company), Banco do Brasil (first account).
    for (const char* modo : {"LISTANDO_EMPRESAS", "LISTANDO_FINANCEIRO_CONTA"}) {
        ASSERT_TRUE(program_->WaitFor(std::string("selection list shown: ") + modo, login))
            << program_->output();
        Press("Home");
        Press("Return");
    }
    ASSERT_TRUE(program_->WaitFor("keyboard focus: edtValor", login)) << program_->output();

    // Tab to the company button, then Mendes Materiais (the second company).
    const std::size_t change = program_->mark();
    bool onCompany = false;
    for (int i = 0; i < 12 && !onCompany; ++i) {
        const std::size_t before = program_->mark();
        Press("Tab");
        program_->WaitFor("keyboard focus: ", before, 5000);
        onCompany = program_->output().find("keyboard focus: lyEmpresaAberta", change) != std::string::npos;
    }
    ASSERT_TRUE(onCompany) << program_->output();
    Press("Return");
    ASSERT_TRUE(program_->WaitFor("selection list shown: LISTANDO_EMPRESAS", change)) << program_->output();
    Press("Home");
    Press("Down");
    Press("Return");
    ASSERT_TRUE(program_->WaitFor("selection list shown: LISTANDO_FINANCEIRO_CONTA", change))
        << program_->output();
    Shot("operador_contas_mendes_materiais");
    const std::size_t escape = program_->mark();
    Press("Escape");
    ASSERT_TRUE(program_->WaitFor("keyboard focus: edtValor", escape)) << program_->output();

    const std::size_t charge = program_->mark();
    Type("500");
    Press("Return");
    ASSERT_TRUE(program_->WaitFor("screen shown: FINANCEIRO/PIX", charge)) << program_->output();
    const json::Value body = LastCreation();
    EXPECT_EQ(JsonGetString(&body, "registros[0].fmp_financeiro_conta_idpk2"), "202")
        << json::WriteCompact(body);
    const auto posts = Requests("POST", "/api/v1/FinanceiroMovimento/PixInstantaneo");
    ASSERT_FALSE(posts.empty());
    EXPECT_NE(JsonGetString(&posts.back(), "query").find("empresa_idpk=2"), std::string::npos)
        << json::WriteCompact(posts.back());
    ExpectNoErrorDialog();
}

// The window closed while a charge waits: the question comes; "Excluir" sends the cancellation and
// the program ends only once the platform confirmed it.
TEST_F(Operator, ClosingTheWindowWithAWaitingChargeAsksAndExcluirCancelsBeforeTheEnd) {
    // The program ends by itself here: the desktop bus library's buffers, never freed at exit, are
    // no leak of ours.
    const fs::path suppressions = dir_ / "lsan.supp";
    WriteTextFile(suppressions, "leak:libdbus-1.so\n");
    QProcessEnvironment env = ProgramEnvironment(dir_.path(), display_);
    env.insert("LSAN_OPTIONS", QString::fromStdString("suppressions=" + suppressions.string()));
    StartProgram(env);
    LogIn();
    const std::string id = Charge1250();
    ASSERT_FALSE(id.empty());
    const std::size_t question = program_->mark();
    CloseWindow();
    ASSERT_TRUE(program_->WaitFor("screen shown: APPLICATION/MESSAGE", question)) << program_->output();
    ASSERT_TRUE(program_->WaitFor("dialog buttons ready", question)) << program_->output();
    Shot("operador_fechar_janela_pergunta");
    // Escape stays on the charge.
    const std::size_t stay = program_->mark();
    Press("Escape");
    ASSERT_TRUE(program_->WaitFor("screen shown: FINANCEIRO/PIX", stay)) << program_->output();
    EXPECT_TRUE(program_->running());

    const std::size_t again = program_->mark();
    CloseWindow();
    ASSERT_TRUE(program_->WaitFor("dialog buttons ready", again)) << program_->output();
    Press("Tab");  // "Excluir"
    ASSERT_TRUE(program_->WaitFor("keyboard focus: Rectangle6", again)) << program_->output();
    Press("Return");
    const std::optional<int> code = program_->WaitForExit();
    ASSERT_TRUE(code) << program_->output();
    EXPECT_EQ(*code, 0) << program_->output();
    EXPECT_EQ(Requests("DELETE", "/api/v1/FinanceiroMovimento/Pix/" + id).size(), 1u);
    EXPECT_NE(program_->output().find("charge " + id + " cancelled", again), std::string::npos)
        << program_->output();
}

}  // namespace
}  // namespace quenbal::e2e
