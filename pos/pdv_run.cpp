#include "pos/pdv_run.h"

#include <QApplication>
#include <QSocketNotifier>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "pos/form_cobranca_pdv.h"
#include "pos/pdv_protocol.h"
#include "shell/thread.h"

#ifndef _WIN32
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#endif

namespace quenbal::pos {

namespace {

#ifndef _WIN32
int g_signalPipe[2] = {-1, -1};

extern "C" void OnStopSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_signalPipe[1], &byte, 1);
}

// Turns the stop signals into a notifier on the interface thread.
QSocketNotifier* WatchStopSignals(TFormCobrancaPDV& window) {
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0) {
        return nullptr;
    }
    struct sigaction action = {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        ::sigaction(signal, &action, nullptr);
    }
    auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &window);
    QObject::connect(notifier, &QSocketNotifier::activated, &window, [&window] {
        char byte = 0;
        [[maybe_unused]] const ssize_t got = ::read(g_signalPipe[0], &byte, 1);
        window.SolicitarEncerramento();
    });
    return notifier;
}

void StopWatchingSignals() {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        ::signal(signal, SIG_DFL);
    }
}
#else
void* WatchStopSignals(TFormCobrancaPDV&) {
    return nullptr;
}
void StopWatchingSignals() {}
#endif

// 0: the till's answer is on disk; 2: it is, and says the configuration was refused; 1: no answer.
int ExitCode(bool written, bool refused) {
    if (!written) {
        return 1;
    }
    return refused ? TFormCobrancaPDV::kSaidaRecusada : 0;
}

}  // namespace

int RunPointOfSale(std::string configuration) {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (app == nullptr) {
        return 1;
    }
    // The window ends the run itself; closing it must not end the process under running tasks.
    QApplication::setQuitOnLastWindowClosed(false);

    bool written = false;
    bool refused = false;
    {
        TFormCobrancaPDV window(TFormCobrancaPDV::TConfiguracaoLida{std::move(configuration)});
        QObject::connect(&window, &TFormCobrancaPDV::finalizado, app, &QCoreApplication::quit,
                         Qt::QueuedConnection);
        WatchStopSignals(window);
        window.Exibir();
        QApplication::exec();
        StopWatchingSignals();

        // Ended some other way (the session closing the application): the till still gets its
        // answer, once the window's own tasks have handed back. A cancellation is given its whole
        // time and the time-outs of its last requests.
        if (!window.Encerrado()) {
            window.SolicitarEncerramento();
            shell::WaitProcessingEvents([&window] { return window.Encerrado(); },
                                        TCobrancaPix::kLimiteCancelamentoMs + 45000);
        }
        if (!window.RetornoGravado() && !window.Substituido()) {
            // Only a run that never created a charge may say it was cancelled.
            const bool semCobranca = window.Cobranca().estado() == TCobrancaPix::Estado::Nova;
            window.GravarRetorno(
                ErrorReturn(semCobranca ? msg::kCobrancaCancelada : msg::kCancelamentoNaoConfirmado));
        }
        // Handed over to the updated program, this run owes the till nothing.
        written = window.RetornoEscrito() || window.Substituido();
        refused = window.ConfiguracaoRecusada();
        if (window.TarefasEmAndamento() > 0) {
            // A platform call that does not come back: the answer is on disk, end here.
            std::fflush(nullptr);
            std::_Exit(ExitCode(written, refused));
        }
    }
    // A task still running (the update check talking to the configuration database) would
    // outlive the data module; the till's answer is written, so it gets a short grace and is then
    // left behind.
    if (!shell::WaitForRunningWork(3000)) {
        std::fflush(nullptr);
        std::_Exit(ExitCode(written, refused));
    }
    return ExitCode(written, refused);
}

}  // namespace quenbal::pos
