// The browser screen: on the desktop the platform's pages open in the system browser, so this
// screen hands the address over, shows a short notice and goes back after a second.
#pragma once

#include <string>

#include "shell/frame_pai.h"

class QTimer;

namespace quenbal::screens {

class TFrmBrowser : public shell::TFrmPai {
    Q_OBJECT
  public:
    static constexpr int kVoltarMs = 1000;

    explicit TFrmBrowser(QWidget* owner = nullptr);

    // "url": the address to open.
    void setParams(const json::Value& params) override;
    // Opens the address with the system browser (only http and https) and goes back after kVoltarMs;
    // when no browser takes it, goes back at once and gives the address to open elsewhere.
    void FrameEnter() override;

    const std::string& Url() const { return FUrl; }

    // Back to the screen below, when this screen is still the one in front.
    void Voltar();

  private:
    void LayoutNotice();

    std::string FUrl;
    QTimer* tmVoltar = nullptr;
    shell::TRectangle* rcAviso = nullptr;  // the centred notice
    shell::TLine* lnAviso = nullptr;
    shell::TText* txTitulo = nullptr;
    shell::TText* txEndereco = nullptr;  // the host only: the rest may carry the password
};

}  // namespace quenbal::screens
