// One install of a published update on behalf of a window: the wait overlay over the window, the
// download and swap on a background task, then, on the interface thread, the new version started
// with the window's arguments and this run ended. The window hears when the install starts and
// ends (the point-of-sale window holds its charge meanwhile). The object lives on the window and
// goes with the install, so an install outlives the update screen that asked for it.
#pragma once

#include <QObject>
#include <functional>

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
    void Terminar(TInstalador::Resultado resultado, const QString& executavel);

    shell::TFormPai* janela_;
    json::Value registro_;
    bool reiniciar_;
    TAoTerminar aoTerminar_;
    shell::TTarefas tarefas_{this, "update install"};
};

}  // namespace quenbal
