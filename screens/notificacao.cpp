#include "screens/notificacao.h"

#include <QApplication>
#include <QSystemTrayIcon>
#include <memory>
#include <optional>

#include "app/data_module.h"
#include "client/pix_params.h"
#include "common/json_helpers.h"
#include "common/log.h"
#include "screens/frm_pix.h"
#include "shell/form_pai.h"
#include "shell/route_controller.h"
#include "shell/services.h"
#include "shell/thread.h"

namespace quenbal::screens {

using namespace quenbal::shell;

void PushNotificationTratamento(const json::Value* objeto, bool aplicativoFechado) {
    if (objeto == nullptr || !objeto->isObject() || JsonGetString(objeto, "tipo") != "PAGAMENTO" ||
        Dm == nullptr) {
        return;
    }
    const auto pix = json::Parse(JsonGetString(objeto, "pix"));
    if (!pix || !pix->isObject()) {
        return;
    }
    // Only a signed-in session may see a payment, and only the platform's word shows it as paid.
    store::TQuery& link = Dm->qrUsuarioEmpresa();
    if (!link.active() || link.eof()) {
        return;
    }
    const std::string idpk = JsonGetString(&*pix, "fmp_idpk");
    const std::string empresa = link.field("use_empresa_idpk").asString();
    const std::string filial = link.field("use_filial_idpk").asString();
    if (idpk.empty()) {
        return;
    }
    Dm->wait->open(MainWindow(), QStringLiteral("Buscando informações"));
    auto pago = std::make_shared<std::optional<json::Value>>();
    TMyThread::Anonymous(
        [pago, idpk, empresa, filial, aplicativoFechado] {
            if (aplicativoFechado) {
                SleepMs(3000);
            }
            using namespace talvenor::api;
            auto params =
                TFinanceiroMovimentoPixInstantaneoGet::New()->setIdpk(idpk)->setEmpresaIdpk(empresa);
            if (!filial.empty()) {
                params->setFilialIdpk(filial);
            }
            const auto answer = Dm->api->FinanceiroMovimento().Pix().Get(params);
            if (answer && answer->Obj().Status == "sucesso" && !answer->Obj().Registros.empty() &&
                answer->Obj().Registros.front().Fmp_status == "Liquidado") {
                *pago = ParametrosCobrancaRecebida(answer->Obj().Registros.front());
            } else {
                log::Info("payment notification for a charge the platform does not read as paid: ignored");
            }
        },
        [pago] {
            if (Dm != nullptr) {
                Dm->wait->close();
            }
            TFormPai* window = MainWindow();
            if (!*pago || window == nullptr || window->route == nullptr) {
                return;
            }
            auto params = TRouteParams::New();
            params->SetObj(**pago);
            window->route->Open("FINANCEIRO/PIX", params, etNone);
        });
}

void AvisarNaAreaDeTrabalho(const QString& titulo, const QString& texto) {
    if (QApplication::activeWindow() != nullptr || !QSystemTrayIcon::isSystemTrayAvailable() ||
        !QSystemTrayIcon::supportsMessages()) {
        return;
    }
    static QSystemTrayIcon* icone = nullptr;
    if (icone == nullptr) {
        icone = new QSystemTrayIcon(QApplication::windowIcon(), qApp);
    }
    icone->show();
    icone->showMessage(titulo, texto, QSystemTrayIcon::Information, 8000);
}

}  // namespace quenbal::screens
