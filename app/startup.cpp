#include "app/startup.h"

#include <chrono>
#include <thread>

#include "app/atualizador.h"
#include "app/data_module.h"
#include "app/instalador.h"
#include "common/clock.h"
#include "common/date_time.h"
#include "common/json_helpers.h"
#include "shell/colors.h"
#include "shell/elements.h"
#include "shell/form_principal.h"
#include "shell/route_controller.h"
#include "shell/services.h"
#include "shell/thread.h"

namespace quenbal {

void InstallShellServices(bool startedWithArguments) {
    shell::ShellServices& services = shell::Services();
    services.brandColors = []() -> std::optional<shell::TBrandColors> {
        if (!Dm || !Dm->sistema) {
            return std::nullopt;
        }
        return shell::TBrandColors{Dm->sistema->corPrimaria(), Dm->sistema->corPrimariaOriginal(),
                                   Dm->sistema->corTextoBotao()};
    };
    services.checkForUpdate = [startedWithArguments](QPointer<shell::TFormPai> window) {
        VerificarAtualizacao(window, startedWithArguments);
    };
}

void VerificarAtualizacao(QPointer<shell::TFormPai> window, bool startedWithArguments) {
    if (!Dm || Dm->ConfigurationUnreadable()) {
        return;
    }
    std::optional<json::Value> record;
    try {
        record = Dm->TemAtualizacao();
    } catch (const std::exception&) {
        return;  // a probe that failed midway: no update this time
    }
    // A record not yet due never shows the screen, not even for the moment its own guard would need.
    if (!record || !AtualizacaoDisponivel(*record)) {
        return;
    }
    // Decided here, off the interface thread: it looks at the executable's folder.
    const std::string impediment = TAtualizador::NovoInstalador().Impedimento(*record);
    if (!startedWithArguments) {
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
    }
    // One step on the interface thread, so the window's answer still holds when the screen opens.
    shell::RunOnUiThread([&] {
        if (!window || !window->route || !window->AtualizacaoEncontrada(*record, impediment)) {
            return;
        }
        const bool automatic =
            window->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen);
        const auto params = shell::TRouteParams::New();
        params->AddPair("object", &*record)->AddPair("atualizarAutomaticamente", automatic);
        window->route->Open("ABERTURA/ATUALIZACAO", params, shell::etBottomToTop);
    });
}

bool AtualizacaoDisponivel(const json::Value& registro) {
    const std::optional<DateTime> data = ParseDateTimeBr(JsonGetString(&registro, "data_disponivel"));
    return !data || !data->isValid() || *data <= Clock::localNow();
}

void ApplyBrand(shell::TFormPrincipal& window) {
    const QString name = QString::fromStdString(Dm ? Dm->SistemaNome() : TDm::kProductName);
    const QColor brand = shell::ColorFromText(QString::fromStdString(Dm ? Dm->CorPrimaria() : "$FFFED700"));
    window.setWindowTitle(name);
    // Under the screens: the brand's name in its colour, seen whenever no screen covers it.
    auto* title = new shell::TText(name, window.lyCompleto);
    title->setFontSize(30);
    title->setBold(true);
    title->setFontColor(brand.isValid() ? brand : QColor(0xFE, 0xD7, 0x00));
    title->setHorzAlign(Qt::AlignHCenter);
    title->setVertAlign(Qt::AlignVCenter);
    title->setAlign(shell::TAlignLayout::Client);
    title->setObjectName("txMarca");
    title->lower();
}

}  // namespace quenbal
