// The main window: a fixed 370 by 570 client area, centred, that opens the login screen on its
// first activation.
#pragma once

#include "shell/form_pai.h"

namespace quenbal::shell {

class TFormPrincipal : public TFormPai {
    Q_OBJECT
  public:
    static constexpr int kClientWidth = 370;
    static constexpr int kClientHeight = 570;

    // Records itself as the program's main window.
    explicit TFormPrincipal(QWidget* parent = nullptr);

    // The next activation counts as the first.
    void FormShow() override;
    // Once per show: the base activation, then the login screen.
    void FormActivate() override;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    bool centred_ = false;
};

}  // namespace quenbal::shell
