// The charge screen (route "FINANCEIRO/COBRANCA", the main form): for now the signed-in user, the
// selected company and the way out; the charge entry, history and selection panels come next.
#pragma once

#include "shell/frame_pai.h"

namespace quenbal::screens {

class TFrmCobranca : public shell::TFrmPai {
    Q_OBJECT
  public:
    explicit TFrmCobranca(QWidget* owner = nullptr);

    void FrameEnter() override;
    // Ends the session (platform, push registrations, local tables) on a background task, then
    // returns to the login screen with the e-mail filled in.
    void Sair();

    shell::TText* txOla = nullptr;
    shell::TText* txEmpresa = nullptr;
    shell::TText* txAviso = nullptr;
    shell::TRectangle* rcBtnSair = nullptr;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void Posicionar();
    bool saindo_ = false;
};

}  // namespace quenbal::screens
