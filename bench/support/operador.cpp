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

bool Esperar(const std::function<bool()>& condicao, int ms) {
    return QTest::qWaitFor(condicao, ms);
}

Operador::Operador(const std::string& plataformaUrl, const std::function<void()>& antesDaJanela) {
    pasta_ = fs::temp_directory_path() / ("quenbal-bench-" + std::to_string(::getpid()));
    fs::create_directories(pasta_);
    qputenv("QUENBAL_PROGRAM_DIR", pasta_.string().c_str());
    qputenv("XDG_DATA_HOME", (pasta_ / "data").string().c_str());
    qputenv("XDG_CACHE_HOME", (pasta_ / "cache").string().c_str());
    qputenv("HOME", (pasta_ / "home").string().c_str());  // the Documents folder under it
    qputenv("XDG_CONFIG_HOME", (pasta_ / "config").string().c_str());
    json::Value endpoints = json::Value::Object();
    endpoints.add("api_sandbox", plataformaUrl)
        .add("config_db", plataformaUrl)
        .add("image_bucket", plataformaUrl + "/images/");
    json::Value config = json::Value::Object();
    config.add("ambiente", "S").add("impressora", "").add("endpoints", endpoints);
    WriteTextFile(pasta_ / "Configuration.json", json::WriteCompact(config));

    dm_ = std::make_unique<TDm>();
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
    Esperar([this] {
        if (janela_->route == nullptr || Front() != "LOGIN/ABERTURA") {
            return false;
        }
        auto* login = qobject_cast<screens::TFrmLogin*>(Ativa());
        return login != nullptr && login->PainelVisivel();
    });
    const auto answer = Dm->api->Login().Logar(
        talvenor::api::TLogarParams::New()->setEmail("ana@padariaboavista.com.br")->setSenha("Quenbal@123"));
    screens::SalvarLogin(*Dm, answer->Obj(), "Quenbal@123", false);
    token_ = Dm->api->Login().Token();
    AbrirCobranca();
}

Operador::~Operador() {
    janela_.reset();
    Dm = nullptr;
    dm_.reset();
    std::error_code ec;
    fs::remove_all(pasta_, ec);
}

QWidget* Operador::Ativa() const {
    const auto active = janela_->route ? janela_->route->ActiveFrame() : nullptr;
    return active ? active->getReference() : nullptr;
}

std::string Operador::Front() const {
    const auto active = janela_->route ? janela_->route->ActiveFrame() : nullptr;
    return active ? active->getRoute() : std::string();
}

void Operador::AbrirCobranca() {
    if (Front() != "FINANCEIRO/COBRANCA") {
        janela_->route->Open("FINANCEIRO/COBRANCA");
    }
    Esperar([this] {
        tela_ = qobject_cast<screens::TFrmCobranca*>(Ativa());
        return tela_ != nullptr && tela_->MenuAtivo() == screens::TFrmCobranca::TMenu::cmCobranca &&
               !janela_->route->TransitionRunning();
    });
}

}  // namespace quenbal::bench
