// The program's entry: the start-up folder copy, the data module, then one window - the
// point-of-sale window when a till started the program with its configuration, else the main window.

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/data_module.h"
#include "app/reinicio.h"
#include "app/startup.h"
#include "common/device.h"
#include "common/folders.h"
#include "common/log.h"
#include "common/startup.h"
#include "common/text.h"
#include "pos/pdv_protocol.h"
#include "pos/pdv_run.h"
#include "screens/register.h"
#include "shell/form_principal.h"
#include "shell/gui_helpers.h"
#include "shell/message_dialog.h"
#include "shell/thread.h"

namespace {

constexpr const char* kUso =
    "Uso: quenbal [CONFIGURAÇÃO | -]\n"
    "\n"
    "Sem argumento, abre a janela principal do Quenbal (cobranças PIX).\n"
    "Com um argumento, abre a janela de cobrança de um caixa: o argumento é o caminho do arquivo\n"
    "de configuração do caixa ou essa configuração em Base64. Com \"-\", a configuração é lida da\n"
    "entrada padrão (assim a senha do caixa não aparece na linha de comando).\n"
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
    if (argument == quenbal::pos::kHandoverOption) {
        return std::nullopt;  // an updated run taking a till's sale over
    }
    if (argument.starts_with("--")) {
        std::fprintf(stderr, "quenbal: opção desconhecida: %s\n\n%s", argv[1], kUso);
        return 2;
    }
    return std::nullopt;
}

// The till's configuration, read once: "-" reads standard input, "--handover FILE" the hand-over
// file of the run that updated the program, anything else is a configuration file's path or the
// configuration in Base64. Nothing when the program was not started by a till.
std::optional<std::string> TillConfiguration(int argc, char* argv[]) {
    using namespace quenbal;
    const std::string argument = argc > 1 ? std::string(Trim(argv[1])) : std::string();
    if (argument.empty()) {
        return std::nullopt;
    }
    if (argument == "-") {
        return pos::ConfigurationTextFromStream(std::cin);
    }
    if (argument == pos::kHandoverOption) {
        const std::optional<std::string> text = argc > 2 ? pos::TakeHandoverFile(argv[2]) : std::nullopt;
        if (!text) {
            log::Error("the till's configuration handed over by the previous run cannot be read");
        }
        return text.value_or(std::string());
    }
    std::string text = pos::ConfigurationTextFromArgument(argument);
    std::error_code ec;
    if (std::filesystem::is_regular_file(argument, ec)) {
        if (const std::string warning = pos::ReadableConfigurationWarning(argument, text); !warning.empty()) {
            log::Warning(warning);
        }
    }
    return text;
}

}  // namespace

int main(int argc, char* argv[]) {
    using namespace quenbal;
    if (const std::optional<int> code = AnswerOption(argc, argv)) {
        return *code;
    }
    InstallQtMessageHandler();
    // What these folders hold (the session, the till's answers, the login cache) is the user's alone.
    for (const std::filesystem::path& folder : NarrowOwnedFolders(CurrentProgramFolders())) {
        log::Info("narrowed " + folder.string() + " to its owner");
    }
    CopyStartUpFolder(StartUpFolder(), RoamingAppDataFolder(),
                      [](const std::string& problem) { log::Warning(problem); });

    QApplication app(argc, argv);
    QApplication::setApplicationName("Quenbal");
    QApplication::setOrganizationDomain("quenbal.com.br");
    ConfirmarInicioQuandoPronto();
    TraceKeyboardFocus();

    std::optional<std::string> till = TillConfiguration(argc, argv);
    Dm = new TDm();
    InstallShellServices(till.has_value());

    if (till) {
        // Started by a till: the point-of-sale window is the only window of this run, with the
        // update screen over it when a newer version is published.
        screens::RegistrarTelaAtualizacao();
        const int code = pos::RunPointOfSale(std::move(*till));
        delete Dm;
        Dm = nullptr;
        return code;
    }
    if (Dm->ConfigurationUnreadable()) {
        // Which platform was meant is unknown: nothing runs until the file is mended or removed.
        QMessageBox::critical(nullptr, QString::fromUtf8(TDm::kProductName),
                              QString::fromStdString(Dm->ConfigurationProblem()));
        delete Dm;
        Dm = nullptr;
        return 2;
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
