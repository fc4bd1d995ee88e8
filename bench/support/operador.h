// The operator's program in one process for the screen benchmarks: a temporary program folder
// pointed at a sandbox platform, the data module, the main window, Ana logged in and the charge
// screen in front. The platform may run in this process or in another one; only its address is
// needed here.
#pragma once

#include <QProcess>
#include <QStringList>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "app/data_module.h"
#include "screens/frm_cobranca.h"
#include "shell/form_principal.h"

namespace quenbal::bench {

bool Esperar(const std::function<bool()>& condicao, int ms = 20000);

// The sandbox platform in its own process on a free port; answers its address (empty when it did
// not start).
std::string IniciarPlataforma(QProcess& processo, const QString& exe, const QStringList& argumentos = {});
// The program's Configuration.json in `pasta`, pointing at the sandbox platform at `plataformaUrl`.
void GravarConfiguracao(const std::filesystem::path& pasta, const std::string& plataformaUrl);

// A set-up that cannot reach its starting point: what names the step, so the run stops with it.
class TPreparoFalhou : public std::runtime_error {
  public:
    TPreparoFalhou(const std::string& passo, const std::string& detalhe);
};

class Operador {
  public:
    // `antesDaJanela` runs after the screens are registered and before the window exists: a
    // benchmark replaces a screen there. Throws TPreparoFalhou when a step is not reached.
    explicit Operador(const std::string& plataformaUrl, const std::function<void()>& antesDaJanela = {});
    ~Operador();
    Operador(const Operador&) = delete;
    Operador& operator=(const Operador&) = delete;

    std::string Front() const;
    QWidget* Ativa() const;
    // Opens the charge screen and waits until it takes charges; throws TPreparoFalhou otherwise.
    void AbrirCobranca();

    const std::filesystem::path& pasta() const { return pasta_; }
    const std::string& token() const { return token_; }
    screens::TFrmCobranca* tela() const { return tela_; }
    shell::TFormPrincipal& janela() const { return *janela_; }

  private:
    void Passo(const std::string& passo, const std::function<bool()>& condicao, int ms = 20000) const;
    void Desfazer();

    std::filesystem::path pasta_;
    std::unique_ptr<TDm> dm_;
    std::unique_ptr<shell::TFormPrincipal> janela_;
    screens::TFrmCobranca* tela_ = nullptr;
    std::string token_;
};

}  // namespace quenbal::bench
