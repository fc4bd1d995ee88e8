/*
 * Runs the operator screens against one sandbox server per suite, started in SetUpTestSuite and
 * reset before each test, with a fresh sandbox configuration and data module built for every test.
 * The helpers find the frame in front through the main window's route controller, and WaitFor
 * polls them until routes, dialogs, animations and the wait overlay settle. LogIn fills and
 * submits the login frame, then waits for the charge route; Ana also waits until that screen is
 * Settled. TearDown must run StopProgram before it resets the opener and endpoints, so no
 * background task still uses them.
 */
#include "tests/screens/screens_fixture.h"

#include <QApplication>
#include <QDir>
#include <QTest>
#include <algorithm>

#include "app/startup.h"
#include "common/base64.h"
#include "common/endpoints.h"
#include "common/json.h"
#include "common/json_helpers.h"
#include "screens/card_list.h"
#include "screens/frm_cobranca.h"
#include "screens/frm_login.h"
#include "screens/register.h"
#include "screens/svg_controller.h"
#include "shell/edit.h"
#include "shell/gui_helpers.h"
#include "shell/message_dialog.h"
#include "shell/route_controller.h"
#include "shell/thread.h"
#include "shell/wait.h"
#include "tests/support/qt_app.h"
#include "tests/support/sandbox_configuration.h"

namespace quenbal::screens::test {

namespace fs = std::filesystem;

// Makes sure a Qt application exists before the server starts and the screens are registered.
void ScreensTest::SetUpTestSuite() {
    ::quenbal::test::EnsureApplication();
    server_ = new sandbox::SandboxServer();
    server_->start();
    RegisterScreens();
}

void ScreensTest::TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
}

// The shared server is reset before the configuration that embeds its base URL is written.
void ScreensTest::SetUp() {
    server_->reset();
    // Records every URL instead of opening it, and reports success unless refuseOpening_ is set.
    // The lambda captures this, so TearDown clears it before the fixture is destroyed.
    SetDocumentOpener([this](const QUrl& url) {
        opened_.push_back(url);
        return !refuseOpening_;
    });
    ::quenbal::test::WriteSandboxConfiguration(programDir(), server_->baseUrl(), "Térmica");
    StartDataModule();
}

void ScreensTest::TearDown() {
    // The window and data module go first, while the opener and endpoints are still as the test
    // left them.
    StopProgram();
    SetDocumentOpener({});
    // A test that switched endpoints would otherwise leak them into the next test.
    SetCurrentEndpoints(DefaultEndpoints());
}

std::vector<sandbox::RecordedRequest> ScreensTest::Requests(const std::string& method,
                                                            const std::string& prefix) {
    // Keeps the recorded order; an empty prefix matches every path of that method, and the method
    // compares exactly.
    std::vector<sandbox::RecordedRequest> out;
    for (const auto& r : server_->requests()) {
        if (r.method == method && r.path.starts_with(prefix)) {
            out.push_back(r);
        }
    }
    return out;
}

void ScreensTest::StartDataModule() {
    // The first printer is "Térmica", the name the sandbox configuration was written with; printed
    // output goes to the "impressora" folder inside the test folder.
    auto printers = std::make_unique<RecordingPrinterService>(
        QList<PrinterInfo>{{"Térmica", "termica", "escpos", "usb"}, {"Laser", "laser", "pcl", "net"}},
        QString::fromStdString((dir_ / "impressora").string()));
    // The pointer is taken before the move; the data module then owns the service, so printer_ is
    // valid only while dm_ lives.
    printer_ = printers.get();
    dm_ = std::make_unique<TDm>(std::move(printers));
    Dm = dm_.get();
    InstallShellServices(false);
    // The first activation upgrades the local database on a task; tests that reach the session
    // before any window need it made now (a second upgrade by the window changes nothing).
    Dm->session->dbStructure.Connect();
}

// The record is read when a data module starts, so it takes effect on the next StartDataModule;
// both URLs point at the sandbox's "/app".
void ScreensTest::WriteLayout(const std::string& corPrimaria) {
    json::Value layout = json::Value::Object();
    layout.add("aplicativo_idpk", 1)
        .add("sistema_idpk", 1)
        .add("app_url", server_->baseUrl() + "/app")
        .add("cor_primaria", corPrimaria)
        .add("cor_texto_botao", "#FFFFFF")
        .add("base_url", server_->baseUrl() + "/app")
        .add("sistema_nome", "Quenbal")
        .add("conta_digital", "Conta Quenbal")
        .add("logotipo_svg", "quenbal-logo.svg");
    WriteTextFile(programDir() / "ApplicationLayoutSandbox.json", json::WritePretty(layout, 4));
}

shell::TFormPrincipal& ScreensTest::ShowMainWindow() {
    // Any earlier window is destroyed here; the brand and the upgrade latch are set before the
    // window is shown.
    window_ = std::make_unique<shell::TFormPrincipal>();
    ApplyBrand(*window_);
    Dm->conexao().ArmUpgradeLatch();
    window_->show();
    window_->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    // A timeout only fails the expectations, and the window is still returned.
    EXPECT_TRUE(WaitFor([this] { return !Front().empty(); }));
    return *window_;
}

std::string ScreensTest::Front() const {
    if (!window_ || window_->route == nullptr) {
        return {};
    }
    const auto active = window_->route->ActiveFrame();
    return active ? active->getRoute() : std::string();
}

bool ScreensTest::WaitForRoute(const std::string& route, int timeoutMs) {
    return WaitFor([&] { return Front() == route && !window_->route->TransitionRunning(); }, timeoutMs);
}

fs::path ScreensTest::Screenshot(const std::string& name) const {
    const QString folder = QString::fromUtf8(QUENBAL_SCREENSHOT_DIR);
    QDir().mkpath(folder);
    const QString path = folder + "/" + QString::fromStdString(name) + ".png";
    EXPECT_TRUE(window_->grab().save(path)) << path.toStdString();
    return fs::path(path.toStdString());
}

shell::TFrmMessage* ScreensTest::Message() const {
    return Frame<shell::TFrmMessage>("APPLICATION/MESSAGE");
}

shell::TFrmMessage* ScreensTest::Question() const {
    // Polls until the confirmation action is attached, so a click made after this returns does
    // more than close the dialog.
    const bool ready = WaitFor([this] { return Message() != nullptr && Message()->ClickConfirmation; });
    return ready ? Message() : nullptr;
}

bool ScreensTest::Overlay() {
    // Assumes Dm is set and its wait service is a TWait.
    auto* wait = static_cast<shell::TWait*>(Dm->wait.get());
    return wait->Layout() != nullptr && wait->Layout()->isVisible();
}

void ScreensTest::PressKey(Qt::Key key, Qt::KeyboardModifiers modifiers) const {
    QWidget* target = QApplication::focusWidget();
    // No focus, or focus in another window, sends the key to the main window.
    if (target == nullptr || target->window() != window_.get()) {
        target = window_.get();
    }
    QTest::keyClick(target, key, modifiers);
}

TFrmLogin& ScreensTest::LoginPanel() {
    if (!window_) {
        ShowMainWindow();
    }
    EXPECT_TRUE(WaitForRoute("LOGIN/ABERTURA"));
    TFrmLogin* login = Frame<TFrmLogin>("LOGIN/ABERTURA");
    EXPECT_TRUE(login != nullptr && WaitFor([login] {
                    return login->PainelVisivel() && !::quenbal::test::Animating(login->rcLayoutLogin) &&
                           !Overlay();
                }));
    return *login;
}

TFrmCobranca& ScreensTest::LogIn(const std::string& email) {
    TFrmLogin& login = LoginPanel();
    login.edtUsuario->setText(QString::fromStdString(email));
    login.edtSenha->setText(kSenha);
    // Calls the button's handler directly and allows 20 seconds for the charge route.
    login.rcBtnLogarClick();
    EXPECT_TRUE(WaitForRoute("FINANCEIRO/COBRANCA", 20000));
    auto* cobranca = Frame<TFrmCobranca>("FINANCEIRO/COBRANCA");
    EXPECT_NE(cobranca, nullptr);
    return *cobranca;
}

bool ScreensTest::Settled(TFrmCobranca& tela) {
    return tela.MenuAtivo() == TFrmCobranca::TMenu::cmCobranca &&
           !::quenbal::test::Animating(tela.lyCobrancas) && !Overlay() && tela.edtValor->hasFocus();
}

std::vector<TFrmCardItemDetail*> ScreensTest::Cards(TFrmCobranca& tela) {
    const auto found =
        tela.vsGenerica->Content()->findChildren<TFrmCardItemDetail*>(Qt::FindDirectChildrenOnly);
    std::vector<TFrmCardItemDetail*> out(found.begin(), found.end());
    // findChildren does not return cards in on-screen order, so they are sorted by vertical
    // position.
    std::sort(out.begin(), out.end(), [](auto* a, auto* b) { return a->y() < b->y(); });
    return out;
}

void ScreensTest::Choose(TFrmCobranca& tela, const std::string& startsWith) {
    for (auto* card : Cards(tela)) {
        // Only the first match from the top is chosen, and the selection is confirmed at once.
        if (card->ItemTx->Text().toStdString().starts_with(startsWith)) {
            tela.listGenerica()->Select(card);
            tela.SelecaoGenericaConfirmar();
            return;
        }
    }
    ADD_FAILURE() << "no card " << startsWith;
}

std::string ScreensTest::LinkJson(const std::string& link) {
    const std::string prefixo = Dm->GetBaseUrl() + "/#/auth/login?encode='";
    // A link that is exactly the prefix passes both the prefix and quote checks (the prefix ends
    // in a quote), so the size check rejects it. With a prefix of length P and a link of length
    // P+5, the Base64 text is the 4 characters from P.
    if (!link.starts_with(prefixo) || !link.ends_with("'") || link.size() <= prefixo.size()) {
        ADD_FAILURE() << "not a credential link on " << Dm->GetBaseUrl() << " (" << link.size()
                      << " characters)";
        return {};
    }
    // A decode failure yields an empty optional: the expectation fails and an empty string is
    // returned.
    const auto json = DecodeBase64Bytes(link.substr(prefixo.size(), link.size() - prefixo.size() - 1));
    EXPECT_TRUE(json) << "encode is not Base64";
    return json.value_or(std::string());
}

TFrmCobranca& ScreensTest::Ana() {
    TFrmCobranca& tela = LogIn(kAna);
    EXPECT_TRUE(WaitFor([&] { return Settled(tela); }));
    return tela;
}

void ScreensTest::StopProgram() {
    // Background tasks hand back to the screens and use the data module: let them finish first. A
    // hand-over may start the next task (company, then accounts, then the choice), so the program is
    // quiet only when no task runs after the queued hand-overs have run.
    const auto quiet = [] { return shell::RunningWork() == 0 && SvgDownloadsRunning() == 0; };
    // Each round waits up to 30 seconds, runs the queued hand-overs, and stops once nothing new
    // started. At most 100 rounds run, so the wait is bounded.
    for (int round = 0; round < 100; ++round) {
        WaitFor(quiet, 30000);
        RunQueuedSteps();
        if (quiet()) {
            break;
        }
    }
    // The window goes before the data module, and the global Dm is cleared before the module it
    // points to is destroyed.
    window_.reset();
    Dm = nullptr;
    dm_.reset();
}

}  // namespace quenbal::screens::test
