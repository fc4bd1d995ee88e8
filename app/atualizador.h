// One install of a published update on behalf of a window: the wait overlay over the window, the
// download, checks and swap on a background task, then the new version started with the window's
// arguments - only while the window still wants its run carried on - and, once that process has
// confirmed its start, this run ended. A new version that does not confirm within a few seconds is
// ended and the previous version put back; this run goes on. The window hears when the install
// starts and ends (the point-of-sale window holds its charge meanwhile). The object lives on the
// window and goes with the install, so an install outlives the update screen that asked for it.
#pragma once

#include <QObject>
#include <functional>
#include <memory>

#include "app/instalador.h"
#include "common/json.h"
#include "shell/thread.h"

namespace quenbal::shell {
class TFormPai;
}

namespace quenbal {

class TAtualizador : public QObject {
    Q_OBJECT
  public:
    static constexpr const char* kAtualizando = "Atualizando aplicativo...";
    // How long a started new version has to confirm that it is up.
    static constexpr int kConfirmacaoMs = 15000;

    using TFabrica = std::function<TInstalador()>;
    // What happened, on the interface thread: the result and whether this run now ends.
    using TAoTerminar = std::function<void(TInstalador::Resultado resultado, bool encerrando)>;

    // Starts installing `registro` for `janela`; `reiniciar` false installs without starting the new
    // version (the point-of-sale run that has already answered its till).
    static void Iniciar(shell::TFormPai* janela, json::Value registro, bool reiniciar,
                        TAoTerminar aoTerminar = {});

    // The installer every install uses: the running executable unless a test names another.
    static TInstalador NovoInstalador();
    static void SetFabrica(TFabrica fabrica);  // empty restores the default

  private:
    TAtualizador(shell::TFormPai* janela, json::Value registro, bool reiniciar, TAoTerminar aoTerminar);
    void Comecar();
    void Instalado(TInstalador::Resultado resultado);
    void Iniciado(bool confirmado, qint64 pid);
    void Terminar(TInstalador::Resultado resultado, bool encerrando);

    shell::TFormPai* janela_;
    json::Value registro_;
    bool reiniciar_;
    TAoTerminar aoTerminar_;
    std::shared_ptr<TInstalador> instalador_;
    shell::TTarefas tarefas_{this, "update install"};
};

}  // namespace quenbal
