/*
 * Installs an update for a window and, when the window allows it, hands the run over to the new
 * version. Comecar shows the wait overlay and runs the installer on a background task. Instalado
 * then either finishes or starts the new executable and waits on a second task for its
 * confirmation. If the new process is not confirmed, it is stopped and the install is reverted.
 * Iniciado checks the window once more, and Terminar closes the overlay, reports the result and
 * frees the object.
 */
#include "app/atualizador.h"

#include <QFile>
#include <memory>
#include <mutex>

#include "app/data_module.h"
#include "app/reinicio.h"
#include "common/log.h"
#include "shell/form_pai.h"
#include "shell/wait.h"

namespace quenbal {

namespace {

// Guards g_fabrica, which SetFabrica can replace while NovoInstalador reads it.
std::mutex g_fabricaMutex;
TAtualizador::TFabrica g_fabrica;

void AbrirAviso(shell::TFormPai* janela) {
    if (Dm != nullptr && Dm->wait) {
        Dm->wait->open(janela->lyCompleto, QString::fromUtf8(TAtualizador::kAtualizando));
    }
}

void FecharAviso() {
    if (Dm != nullptr && Dm->wait) {
        Dm->wait->close();
    }
}

}  // namespace

TInstalador TAtualizador::NovoInstalador() {
    TFabrica fabrica;
    {
        std::lock_guard lock(g_fabricaMutex);
        // The factory is copied under the lock and called outside it, so a slow factory never
        // holds the mutex.
        fabrica = g_fabrica;
    }
    // With no factory set, a default-constructed TInstalador is used.
    return fabrica ? fabrica() : TInstalador();
}

void TAtualizador::SetFabrica(TFabrica fabrica) {
    std::lock_guard lock(g_fabricaMutex);
    g_fabrica = std::move(fabrica);
}

void TAtualizador::Iniciar(shell::TFormPai* janela, json::Value registro, bool reiniciar,
                           TAoTerminar aoTerminar) {
    if (janela == nullptr) {
        return;
    }
    // No pointer is kept: the window owns the object as its QObject child, and Terminar's
    // deleteLater frees it.
    auto* atualizador = new TAtualizador(janela, std::move(registro), reiniciar, std::move(aoTerminar));
    atualizador->Comecar();
}

TAtualizador::TAtualizador(shell::TFormPai* janela, json::Value registro, bool reiniciar,
                           TAoTerminar aoTerminar)
    : QObject(janela),
      janela_(janela),
      registro_(std::move(registro)),
      reiniciar_(reiniciar),
      aoTerminar_(std::move(aoTerminar)) {}

void TAtualizador::Comecar() {
    janela_->InstalacaoIniciada();
    AbrirAviso(janela_);
    instalador_ = std::make_shared<TInstalador>(NovoInstalador());
    // Starts as FalhaDownload, so Instalado reads a failure if the task leaves the result
    // untouched.
    auto resultado = std::make_shared<TInstalador::Resultado>(TInstalador::Resultado::FalhaDownload);
    // The task captures shared copies of the installer and record, not this; only the completion
    // lambda calls back into the object.
    tarefas_.Iniciar([instalador = instalador_, resultado,
                      registro = registro_] { *resultado = instalador->Instalar(registro); },
                     [this, resultado] { Instalado(*resultado); });
}

void TAtualizador::Instalado(TInstalador::Resultado resultado) {
    if (resultado != TInstalador::Resultado::Instalado) {
        log::Warning(TInstalador::Descricao(resultado));
        Terminar(resultado, false);
        return;
    }
    log::Info(TInstalador::Descricao(resultado) + " in " + instalador_->Executavel().toStdString());
    // A run that has answered (or is ending) is never carried on by a new process: the new
    // version waits for the next start.
    if (!reiniciar_ || !janela_->ContinuarNaNovaVersao()) {
        Terminar(resultado, false);
        return;
    }
    const QString marcador = instalador_->Marcador();
    QFile::remove(marcador);
    const qint64 pid = Reiniciar(instalador_->Executavel(), janela_->ArgumentosReinicio(), marcador);
    auto confirmado = std::make_shared<bool>(false);
    tarefas_.Iniciar(
        [instalador = instalador_, confirmado, pid, marcador] {
            *confirmado = pid != 0 && AguardarConfirmacao(pid, marcador, kConfirmacaoMs);
            QFile::remove(marcador);
            if (!*confirmado) {
                // Whatever it is doing, a version that never came up must not go on alongside
                // this run, nor stay in the executable's place.
                EncerrarProcesso(pid, true);
                instalador->Reverter();
            }
        },
        [this, confirmado, pid] { Iniciado(*confirmado, pid); });
}

void TAtualizador::Iniciado(bool confirmado, qint64 pid) {
    if (!confirmado) {
        log::Error(TInstalador::Descricao(TInstalador::Resultado::NaoIniciou));
        Terminar(TInstalador::Resultado::NaoIniciou, false);
        return;
    }
    if (!janela_->ContinuarNaNovaVersao()) {
        // This run answered while the new version was starting: that process must not carry on a
        // sale that is over. Asked to stop, it cancels whatever it made.
        log::Warning("this run answered while the new version was starting; that process is stopped");
        EncerrarProcesso(pid, false);
        Terminar(TInstalador::Resultado::Instalado, false);
        return;
    }
    Terminar(TInstalador::Resultado::Instalado, true);
}

void TAtualizador::Terminar(TInstalador::Resultado resultado, bool encerrando) {
    FecharAviso();
    // The window hears the end before aoTerminar_ runs and before it is told to close.
    janela_->InstalacaoTerminada(encerrando);
    if (aoTerminar_) {
        aoTerminar_(resultado, encerrando);
    }
    if (encerrando) {
        janela_->EncerrarAposAtualizacao();
    }
    // Deletion is deferred, so the object stays valid while the callbacks and the window's
    // shutdown run.
    deleteLater();
}

}  // namespace quenbal
