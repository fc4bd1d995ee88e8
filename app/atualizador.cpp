#include "app/atualizador.h"

#include <memory>
#include <mutex>

#include "app/data_module.h"
#include "app/reinicio.h"
#include "common/log.h"
#include "shell/form_pai.h"
#include "shell/wait.h"

namespace quenbal {

namespace {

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
        fabrica = g_fabrica;
    }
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
    auto instalador = std::make_shared<TInstalador>(NovoInstalador());
    auto resultado = std::make_shared<TInstalador::Resultado>(TInstalador::Resultado::FalhaDownload);
    tarefas_.Iniciar(
        [instalador, resultado, registro = registro_] { *resultado = instalador->Instalar(registro); },
        [this, instalador, resultado] { Terminar(*resultado, instalador->Executavel()); });
}

void TAtualizador::Terminar(TInstalador::Resultado resultado, const QString& executavel) {
    FecharAviso();
    const bool instalado = resultado == TInstalador::Resultado::Instalado;
    if (instalado) {
        log::Info(TInstalador::Descricao(resultado) + " in " + executavel.toStdString());
    } else {
        log::Warning(TInstalador::Descricao(resultado));
    }
    // A new version that could not be started leaves this run going: better than no program.
    const bool encerrando = instalado && reiniciar_ && Reiniciar(executavel, janela_->ArgumentosReinicio());
    janela_->InstalacaoTerminada(encerrando);
    if (aoTerminar_) {
        aoTerminar_(resultado, encerrando);
    }
    if (encerrando) {
        janela_->EncerrarAposAtualizacao();
    }
    deleteLater();
}

}  // namespace quenbal
