#include "screens/register.h"

#include "screens/frm_browser.h"
#include "screens/frm_cobranca.h"
#include "screens/frm_login.h"
#include "shell/frame_registry.h"

namespace quenbal::screens {

void RegisterScreens() {
    shell::RegisterFrameClass("TFrmLogin", [](QWidget* owner) -> QWidget* { return new TFrmLogin(owner); });
    shell::RegisterFrameClass("TFrmCobranca",
                              [](QWidget* owner) -> QWidget* { return new TFrmCobranca(owner); });
    shell::RegisterFrameClass("TFrmBrowser",
                              [](QWidget* owner) -> QWidget* { return new TFrmBrowser(owner); });
}

}  // namespace quenbal::screens
