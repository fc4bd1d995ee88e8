/*
 * Prepares the operator's program for the screen benchmarks. The sandbox is started on a free port
 * and its address is read from its output, then Configuration.json is written so every endpoint
 * points at that address. The operator is built inside a temporary folder owned by this process.
 * Construction runs in a fixed order: environment variables, data module, screens, local database,
 * window, wait for the login screen, an API login, then the charge screen. Any wait that fails
 * throws TPreparoFalhou naming its step.
 */
#include "bench/support/operador.h"

#include <unistd.h>

#include <QTest>
#include <QtGlobal>

#include "app/startup.h"
#include "common/json.h"
#include "common/json_helpers.h"
#include "screens/frm_login.h"
#include "screens/register.h"
#include "screens/sessao.h"
#include "shell/route_controller.h"

namespace quenbal::bench {

namespace fs = std::filesystem;

// Qt events keep being processed while the condition is polled, so the screens and timers go on
// running. Returns false once `ms` pass without the condition holding.
bool Esperar(const std::function<bool()>& condicao, int ms) {
    return QTest::qWaitFor(condicao, ms);
}

std::string IniciarPlataforma(QProcess& processo, const QString& exe, const QStringList& argumentos) {
    processo.setProcessChannelMode(QProcess::MergedChannels);
    // Port 0 lets the sandbox choose a free port and announce it. Merged channels let the banner
    // be found on either output stream.
    processo.start(exe, QStringList{"--port", "0"} + argumentos);
    std::string saida;
    // Output is accumulated across reads because the banner line may arrive in pieces. An empty
    // string comes back when 20 s pass with no new output or the process ends.
    while (processo.waitForReadyRead(20000)) {
        saida += processo.readAll().toStdString();
        const auto at = saida.find("listening on ");
        const auto fim = at == std::string::npos ? at : saida.find('\n', at);
        if (fim != std::string::npos) {
            // 13 is the length of "listening on ", so output "listening on ADDR\n" yields ADDR,
            // everything up to the newline.
            return saida.substr(at + 13, fim - at - 13);
        }
    }
    return {};
}

void GravarConfiguracao(const fs::path& pasta, const std::string& plataformaUrl) {
    json::Value endpoints = json::Value::Object();
    // The API, the configuration database and the image bucket all point at the same sandbox
    // address; only the bucket gets the /images/ suffix.
    endpoints.add("api_sandbox", plataformaUrl)
        .add("config_db", plataformaUrl)
        .add("image_bucket", plataformaUrl + "/images/");
    json::Value config = json::Value::Object();
    config.add("ambiente", "S").add("impressora", "").add("endpoints", endpoints);
    WriteTextFile(pasta / "Configuration.json", json::WriteCompact(config));
}

TPreparoFalhou::TPreparoFalhou(const std::string& passo, const std::string& detalhe)
    : std::runtime_error("benchmark set-up stopped at \"" + passo + "\"" +
                         (detalhe.empty() ? std::string() : ": " + detalhe)) {}

void Operador::Passo(const std::string& passo, const std::function<bool()>& condicao, int ms) const {
    if (!Esperar(condicao, ms)) {
        // The seconds shown are whole seconds: the default 20000 ms reads as "20 s", and any wait
        // under 1000 ms reads as "0 s".
        throw TPreparoFalhou(passo, "not reached within " + std::to_string(ms / 1000) +
                                        " s (screen in front: \"" + Front() + "\")");
    }
}

Operador::Operador(const std::string& plataformaUrl, const std::function<void()>& antesDaJanela) {
    // A destructor does not run when its constructor throws, so this guard undoes a partial set-up
    // unless `feita` is set at the very end.
    struct Limpeza {
        Operador* self;
        bool feita = false;
        ~Limpeza() {
            if (!feita) {
                self->Desfazer();  // a set-up that stopped leaves no window or folder behind
            }
        }
    } limpeza{this};
    // Using the process id keeps two benchmark processes from sharing, or deleting, each other's
    // folder.
    pasta_ = fs::temp_directory_path() / ("quenbal-bench-" + std::to_string(::getpid()));
    fs::create_directories(pasta_);
    // These variables are set before the data module is built, so the program, data, cache, home
    // and settings folders all fall inside pasta_.
    qputenv("QUENBAL_PROGRAM_DIR", pasta_.string().c_str());
    qputenv("XDG_DATA_HOME", (pasta_ / "data").string().c_str());
    qputenv("XDG_CACHE_HOME", (pasta_ / "cache").string().c_str());
    qputenv("HOME", (pasta_ / "home").string().c_str());  // the Documents folder under it
    qputenv("XDG_CONFIG_HOME", (pasta_ / "config").string().c_str());
    GravarConfiguracao(pasta_, plataformaUrl);

    dm_ = std::make_unique<TDm>();
    // The global Dm points at the module owned by dm_; Desfazer clears it again before releasing
    // the module.
    Dm = dm_.get();
    InstallShellServices(false);
    screens::RegisterScreens();
    if (antesDaJanela) {
        antesDaJanela();
    }
    Dm->session->dbStructure.Connect();  // the local database, as the first activation makes it

    // The login screen first, until its intro and its look for a remembered user are over.
    janela_ = std::make_unique<shell::TFormPrincipal>();
    janela_->show();
    // Waits until the route exists, LOGIN/ABERTURA is in front and the login panel is visible.
    Passo("the login screen", [this] {
        if (janela_->route == nullptr || Front() != "LOGIN/ABERTURA") {
            return false;
        }
        auto* login = qobject_cast<screens::TFrmLogin*>(Ativa());
        return login != nullptr && login->PainelVisivel();
    });
    // Logs in through the API directly rather than through the screen's fields. No answer, or any
    // status other than "sucesso", stops set-up with the platform's reply in the message.
    const auto answer = Dm->api->Login().Logar(
        talvenor::api::TLogarParams::New()->setEmail("ana@padariaboavista.com.br")->setSenha("Quenbal@123"));
    if (!answer || answer->Obj().Status != "sucesso") {
        throw TPreparoFalhou("Ana's login on " + plataformaUrl, answer
                                                                    ? "refused: " + answer->GetResponseData()
                                                                    : "no answer from the platform");
    }
    // Stores the login through the screens' own helper, then keeps the API login's token for
    // token().
    screens::SalvarLogin(*Dm, answer->Obj(), "Quenbal@123", false);
    token_ = Dm->api->Login().Token();
    AbrirCobranca();
    // Set only after every step has succeeded, so the guard leaves a finished set-up in place.
    limpeza.feita = true;
}

Operador::~Operador() {
    Desfazer();
}

void Operador::Desfazer() {
    // Teardown runs in reverse of creation: the window, then the global pointer and the data
    // module, then the folder. It also copes with a set-up stopped part way, and ignores errors
    // while removing the folder.
    janela_.reset();
    Dm = nullptr;
    dm_.reset();
    std::error_code ec;
    fs::remove_all(pasta_, ec);
}

QWidget* Operador::Ativa() const {
    // Null when the window has no route yet or no frame is active.
    const auto active = janela_->route ? janela_->route->ActiveFrame() : nullptr;
    return active ? active->getReference() : nullptr;
}

std::string Operador::Front() const {
    const auto active = janela_->route ? janela_->route->ActiveFrame() : nullptr;
    return active ? active->getRoute() : std::string();
}

void Operador::AbrirCobranca() {
    // Opens the route only when another one is in front; when the charge screen is already shown,
    // the call just waits.
    if (Front() != "FINANCEIRO/COBRANCA") {
        janela_->route->Open("FINANCEIRO/COBRANCA");
    }
    // Cleared so tela() never hands out a screen from before this wait. It is set again only once
    // the condition below holds.
    tela_ = nullptr;
    Passo("the charge screen taking charges", [this] {
        auto* tela = qobject_cast<screens::TFrmCobranca*>(Ativa());
        // Ready means the charge menu is selected and no route transition is still running.
        if (tela == nullptr || tela->MenuAtivo() != screens::TFrmCobranca::TMenu::cmCobranca ||
            janela_->route->TransitionRunning()) {
            return false;
        }
        tela_ = tela;
        return true;
    });
}

}  // namespace quenbal::bench
