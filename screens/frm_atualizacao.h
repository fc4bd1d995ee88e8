// The update screen: a newer version is published. "ATUALIZAR AGORA" installs it and starts it in
// this run's place; the other button either leaves the screen ("CONTINUAR SEM ATUALIZAR") or, for a
// mandatory update, ends the program ("FECHAR O APLICATIVO"). A window that is not in its normal
// state installs at once. A program installed by the system's package manager (its folder takes no
// new files) is updated by it instead: the screen says so and offers no install.
//
// Keys: Enter acts on the focused button (the install button when the screen comes up); Esc leaves
// only an update that is not mandatory, as ending the program should take a deliberate choice.
#pragma once

#include <optional>

#include "common/json.h"
#include "shell/frame_pai.h"

namespace quenbal::shell {
class TFormPai;
}

namespace quenbal::screens {

class TFrmAtualizacao : public shell::TFrmPai {
    Q_OBJECT
  public:
    static constexpr const char* kTitulo = "Atualização Disponível";
    static constexpr const char* kProsseguir = "Para prosseguir, atualize seu aplicativo agora mesmo.";
    static constexpr const char* kPeloSistema =
        "Esta versão foi instalada pelo gerenciador de pacotes do sistema. Atualize o aplicativo por ele.";
    static constexpr const char* kNaoConferivel =
        "Esta atualização não traz a assinatura que a confere e não será instalada. Procure o suporte.";
    static constexpr const char* kFalhou = "Não foi possível atualizar o aplicativo. Tente novamente.";
    static constexpr const char* kAtualizar = "ATUALIZAR AGORA";
    static constexpr const char* kFechar = "FECHAR O APLICATIVO";
    static constexpr const char* kContinuar = "CONTINUAR SEM ATUALIZAR";

    explicit TFrmAtualizacao(QWidget* owner = nullptr);

    // "object": the update record; "atualizarAutomaticamente": install as soon as the screen is up.
    void setParams(const json::Value& params) override;
    void FrameEnter() override;
    void FrameKeyUp(QObject* sender, int& key, QChar& keyChar, Qt::KeyboardModifiers shift) override;

    void rcAttAtualizarClick();
    void btnAttSairClick();

    // The leave button ends the program (a mandatory update).
    bool Obrigatoria() const;
    // What Enter presses: "CONTINUAR SEM ATUALIZAR" unless the update is mandatory and can be installed.
    shell::TControl* BotaoPadrao() const;
    // This program can replace itself with the record's download.
    bool PodeInstalar() const { return podeInstalar_; }
    bool Instalando() const { return instalando_; }

    shell::TRectangle* rcAttFundo = nullptr;  // the centred panel
    shell::TText* txAttTitulo = nullptr;
    shell::TText* txAttTexto = nullptr;
    shell::TRectangle* rcAttAtualizar = nullptr;  // TagString: the download's address
    shell::TText* lbAttAtualizar = nullptr;
    shell::TRectangle* btnAttSair = nullptr;  // Tag 1: mandatory
    shell::TText* lbAttSair = nullptr;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    shell::TFormPai* Janela() const;
    void Instalar(bool reiniciar);
    // The install the parameters asked for, once the screen is up.
    void InstalarSePedido();
    void Posicionar();

    std::optional<json::Value> registro_;
    bool podeInstalar_ = false;
    bool instalarAoEntrar_ = false;
    bool instalando_ = false;
    bool emFrente_ = false;  // entered and not left
};

}  // namespace quenbal::screens
