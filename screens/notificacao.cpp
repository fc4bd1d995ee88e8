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
#include "store/query.h"

namespace quenbal::screens {

using namespace quenbal::shell;

namespace {

// The signed-in session's company link, read where the session keeps its user: a logout closes the
// user's row but leaves the company cursor where it was, so only the user row tells.
struct TSessaoAtual {
    std::string empresa;
    std::string filial;
};

std::optional<TSessaoAtual> SessaoAtual() {
    if (Dm == nullptr || !Dm->session || !Dm->api) {
        return std::nullopt;
    }
    store::TQuery& usuario = Dm->qrUsuario();
    store::TQuery& link = Dm->qrUsuarioEmpresa();
    if (!usuario.active() || usuario.eof() || !link.active() || link.eof()) {
        return std::nullopt;
    }
    return TSessaoAtual{link.field("use_empresa_idpk").asString(), link.field("use_filial_idpk").asString()};
}

// With the wait overlay open: reads the charge from the platform for the session signed in now and
// opens the paid view when the platform reads it "Liquidado"; without a session, only closes the
// overlay.
void AbrirSePaga(const std::string& idpk) {
    const std::optional<TSessaoAtual> sessao = SessaoAtual();
    if (!sessao) {
        log::Info("payment notification without a signed-in session: ignored");
        if (Dm != nullptr) {
            Dm->wait->close();
        }
        return;
    }
    auto pago = std::make_shared<std::optional<json::Value>>();
    TMyThread::Anonymous(
        [pago, idpk, sessao = *sessao] {
            using namespace talvenor::api;
            auto params =
                TFinanceiroMovimentoPixInstantaneoGet::New()->setIdpk(idpk)->setEmpresaIdpk(sessao.empresa);
            if (!sessao.filial.empty()) {
                params->setFilialIdpk(sessao.filial);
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

}  // namespace

void PushNotificationTratamento(const json::Value* objeto, bool aplicativoFechado) {
    if (objeto == nullptr || !objeto->isObject() || JsonGetString(objeto, "tipo") != "PAGAMENTO" ||
        Dm == nullptr) {
        return;
    }
    const auto pix = json::Parse(JsonGetString(objeto, "pix"));
    if (!pix || !pix->isObject()) {
        return;
    }
    const std::string idpk = JsonGetString(&*pix, "fmp_idpk");
    if (idpk.empty()) {
        return;
    }
    // Only a signed-in session may see a payment, and only the platform's word shows it as paid. A
    // program the notification started gets 3 s to sign its user in first: the session is read after
    // that wait.
    if (!aplicativoFechado && !SessaoAtual()) {
        log::Info("payment notification without a signed-in session: ignored");
        return;
    }
    Dm->wait->open(MainWindow(), QStringLiteral("Buscando informações"));
    if (!aplicativoFechado) {
        AbrirSePaga(idpk);
        return;
    }
    TMyThread::Anonymous([] { SleepMs(3000); }, [idpk] { AbrirSePaga(idpk); });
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
