// The program's entry: the start-up folder copy, the data module, then one window - the
// point-of-sale window when a till started the program with its configuration, else the main window.

#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string_view>

#include "app/data_module.h"
#include "app/reinicio.h"
#include "app/startup.h"
#include "common/device.h"
#include "common/folders.h"
#include "common/log.h"
#include "common/startup.h"
#include "pos/pdv_run.h"
#include "screens/register.h"
#include "shell/form_principal.h"
#include "shell/gui_helpers.h"
#include "shell/message_dialog.h"
#include "shell/thread.h"

namespace {

constexpr const char* kUso =
    "Uso: quenbal [CONFIGURAÇÃO]\n"
    "\n"
    "Sem argumento, abre a janela principal do Quenbal (cobranças PIX).\n"
    "Com um argumento, abre a janela de cobrança de um caixa: o argumento é o caminho do arquivo\n"
    "de configuração do caixa ou essa configuração em Base64.\n"
    "\n"
    "  --version  mostra a versão e termina\n"
    "  --help     mostra esta ajuda e termina\n";

// The command-line options, answered before anything else starts (no display needed). A till's
// configuration is never one of them: Base64 has no "-" and a till's path does not start with "--".
// Answers the exit code when the run ends here.
std::optional<int> AnswerOption(int argc, char* argv[]) {
    if (argc < 2) {
        return std::nullopt;
    }
    const std::string_view argument = argv[1];
    if (argument == "--version") {
        std::printf("quenbal %s\n", quenbal::GetExeVersionData().ProductVersion.c_str());
        return 0;
    }
    if (argument == "--help") {
        std::fputs(kUso, stdout);
        return 0;
    }
    if (argument.starts_with("--")) {
        std::fprintf(stderr, "quenbal: opção desconhecida: %s\n\n%s", argv[1], kUso);
        return 2;
    }
    return std::nullopt;
}

}  // namespace

int main(int argc, char* argv[]) {
    using namespace quenbal;
    if (const std::optional<int> code = AnswerOption(argc, argv)) {
        return *code;
    }
    InstallQtMessageHandler();
    CopyStartUpFolder(StartUpFolder(), RoamingAppDataFolder(),
                      [](const std::string& problem) { log::Warning(problem); });

    QApplication app(argc, argv);
    QApplication::setApplicationName("Quenbal");
    QApplication::setOrganizationDomain("quenbal.com.br");
    ConfirmarInicioQuandoPronto();
    TraceKeyboardFocus();

    const QString argument = argc > 1 ? QString::fromLocal8Bit(argv[1]).trimmed() : QString();
    Dm = new TDm();
    InstallShellServices(!argument.isEmpty());

    if (!argument.isEmpty()) {
        // Started by a till: the point-of-sale window is the only window of this run, with the
        // update screen over it when a newer version is published.
        screens::RegistrarTelaAtualizacao();
        const int code = pos::RunPointOfSale(argument);
        delete Dm;
        Dm = nullptr;
        return code;
    }
    screens::RegisterScreens();
    std::unique_ptr<shell::TFormPai> window;
    auto main = std::make_unique<shell::TFormPrincipal>();
    ApplyBrand(*main);
    window = std::move(main);

    // Session queries wait for the schema upgrade that the first activation starts.
    Dm->conexao().ArmUpgradeLatch();
    window->show();
    window->activateWindow();
    if (!Dm->ConfigurationProblem().empty()) {
        QTimer::singleShot(0, [] {
            shell::TMsg::New()
                ->setMessageText(QString::fromStdString(Dm->ConfigurationProblem()))
                ->setIconType(shell::miWarning)
                ->Show();
        });
    }
    const int code = app.exec();
    // Background tasks use the data module: let them finish while their steps can still reach the
    // window, or leave one behind that does not come back in time.
    if (!shell::WaitForRunningWork(10000)) {
        std::fflush(nullptr);
        std::_Exit(code);
    }
    window.reset();
    delete Dm;
    Dm = nullptr;
    return code;
}
