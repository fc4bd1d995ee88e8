// The operator's program in one process for the screen benchmarks: a temporary program folder
// pointed at a sandbox platform, the data module, the main window, Ana logged in and the charge
// screen in front. The platform may run in this process or in another one; only its address is
// needed here.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/data_module.h"
#include "screens/frm_cobranca.h"
#include "shell/form_principal.h"

namespace quenbal::bench {

bool Esperar(const std::function<bool()>& condicao, int ms = 20000);

class Operador {
  public:
    // `antesDaJanela` runs after the screens are registered and before the window exists: a
    // benchmark replaces a screen there.
    explicit Operador(const std::string& plataformaUrl, const std::function<void()>& antesDaJanela = {});
    ~Operador();
    Operador(const Operador&) = delete;
    Operador& operator=(const Operador&) = delete;

    std::string Front() const;
    QWidget* Ativa() const;
    // Opens the charge screen and waits until it takes charges.
    void AbrirCobranca();

    const std::filesystem::path& pasta() const { return pasta_; }
    const std::string& token() const { return token_; }
    screens::TFrmCobranca* tela() const { return tela_; }
    shell::TFormPrincipal& janela() const { return *janela_; }

  private:
    std::filesystem::path pasta_;
    std::unique_ptr<TDm> dm_;
    std::unique_ptr<shell::TFormPrincipal> janela_;
    screens::TFrmCobranca* tela_ = nullptr;
    std::string token_;
};

}  // namespace quenbal::bench
