/*
 * Binds each operator screen's class name to a factory that builds it under the given owner
 * widget, so the shell's frame registry can create screens by name.
 */
#include "screens/register.h"

#include "common/formatting.h"
#include "screens/frm_atualizacao.h"
#include "screens/frm_browser.h"
#include "screens/frm_cobranca.h"
#include "screens/frm_login.h"
#include "screens/frm_pix.h"
#include "screens/notificacao.h"
#include "shell/frame_registry.h"

namespace quenbal::screens {

void RegistrarTelaAtualizacao() {
    shell::RegisterFrameClass("TFrmAtualizacao",
                              [](QWidget* owner) -> QWidget* { return new TFrmAtualizacao(owner); });
}

void RegisterScreens() {
    // The update screen goes through its own function, so this full list and the update-only
    // registration use the same factory.
    RegistrarTelaAtualizacao();
    shell::RegisterFrameClass("TFrmLogin", [](QWidget* owner) -> QWidget* { return new TFrmLogin(owner); });
    shell::RegisterFrameClass("TFrmCobranca",
                              [](QWidget* owner) -> QWidget* { return new TFrmCobranca(owner); });
    shell::RegisterFrameClass("TFrmPix", [](QWidget* owner) -> QWidget* {
        // The pix screen's signal is connected with the screen itself as context, so the handler
        // goes away when the screen is destroyed.
        auto* pix = new TFrmPix(owner);
        // A payment seen while the window is in the background is told by the desktop as well.
        QObject::connect(pix, &TFrmPix::pagamentoRecebido, pix, [](const QString& pagador, double valor) {
            // The amount is formatted by FormatMoney and fills %1; the payer fills %2.
            AvisarNaAreaDeTrabalho(
                QStringLiteral("Pagamento recebido"),
                QStringLiteral("R$ %1 de %2").arg(QString::fromStdString(FormatMoney(valor)), pagador));
        });
        return pix;
    });
    shell::RegisterFrameClass("TFrmBrowser",
                              [](QWidget* owner) -> QWidget* { return new TFrmBrowser(owner); });
}

}  // namespace quenbal::screens
