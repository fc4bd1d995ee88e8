/*
 * Starts the updated executable as a detached process and lets this run wait for it to confirm its
 * start. `Reiniciar` calls the starter set by `SetReiniciador` when there is one, else a detached
 * `QProcess` whose environment names the marker file. The started run's
 * `ConfirmarInicioQuandoPronto` writes its process number into that marker once its event loop
 * turns. Meanwhile this run polls with `AguardarConfirmacao`, stopping early when the process has
 * died, and can stop an unwanted process with `EncerrarProcesso`. Liveness is read from /proc
 * outside Windows.
 */
#include "app/reinicio.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>

#include "common/json_helpers.h"
#include "common/log.h"

#ifndef _WIN32
#include <unistd.h>

#include <csignal>
#endif

namespace quenbal {

namespace {

// Guards the replaceable starter, so `SetReiniciador` and `Reiniciar` never touch the
// `std::function` at the same time.
std::mutex g_mutex;
TReiniciador g_reiniciador;

// The marker travels in the environment, not the arguments, so the new run gets exactly the
// arguments it is handed. Answers 0 when the start fails.
qint64 IniciarDesacoplado(const QString& programa, const QStringList& argumentos, const QString& marcador) {
    QProcess processo;
    processo.setProgram(programa);
    processo.setArguments(argumentos);
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.insert(QString::fromLatin1(kVariavelConfirmacao), marcador);
    processo.setProcessEnvironment(ambiente);
    qint64 pid = 0;
    if (!processo.startDetached(&pid)) {
        log::Error("cannot start " + programa.toStdString() + " again after the update");
        return 0;
    }
    // Whoever started this run (a test, a till) learns which process carries on.
    log::Info("the updated program runs as process " + std::to_string(pid));
    return pid;
}

// Running, and not a zombie waiting for whoever adopted it.
bool Vivo(qint64 pid) {
#ifndef _WIN32
    // The state letter follows the last ")" by two characters, found with rfind because the
    // command name may itself hold ")": in "1234 (quenbal) S 1 ..." it is 'S'. An empty read has
    // no ")" and counts as not running.
    const std::string stat = ReadBinaryFile("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t paren = stat.rfind(')');
    return paren != std::string::npos && paren + 2 < stat.size() && stat[paren + 2] != 'Z';
#else
    // Here every process counts as alive, so waiting lasts until the marker appears or the limit
    // passes.
    return true;
#endif
}

}  // namespace

qint64 Reiniciar(const QString& programa, const QStringList& argumentos, const QString& marcador) {
    TReiniciador reiniciador;
    {
        std::lock_guard lock(g_mutex);
        // The starter is copied under the lock and called outside it, so a slow start never holds
        // the lock.
        reiniciador = g_reiniciador;
    }
    return reiniciador ? reiniciador(programa, argumentos, marcador)
                       : IniciarDesacoplado(programa, argumentos, marcador);
}

void SetReiniciador(TReiniciador reiniciador) {
    std::lock_guard lock(g_mutex);
    g_reiniciador = std::move(reiniciador);
}

// Checks every 50 ms: a limit of 10000 ms makes about 200 checks. A pid of 0 or kProcessoSemNumero
// skips the liveness test.
bool AguardarConfirmacao(qint64 pid, const QString& marcador, int limiteMs) {
    const auto fim = std::chrono::steady_clock::now() + std::chrono::milliseconds(limiteMs);
    for (;;) {
        if (QFile::exists(marcador)) {
            return true;
        }
        // A version that died at start never confirms: no reason to wait the whole time for it.
        if (pid > 0 && !Vivo(pid)) {
            // The marker is checked once more, as the process may have written it and ended
            // between the two checks.
            return QFile::exists(marcador);
        }
        if (std::chrono::steady_clock::now() >= fim) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// Does nothing for a pid of 0 or less, or one already gone. With `forcar` it waits up to 100 × 50
// ms = 5 s after SIGTERM before SIGKILL.
void EncerrarProcesso(qint64 pid, bool forcar) {
#ifndef _WIN32
    if (pid <= 0 || !Vivo(pid)) {
        return;
    }
    ::kill(static_cast<pid_t>(pid), SIGTERM);
    if (!forcar) {
        return;
    }
    for (int i = 0; i < 100 && Vivo(pid); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (Vivo(pid)) {
        ::kill(static_cast<pid_t>(pid), SIGKILL);
    }
#endif
}

void ConfirmarInicioQuandoPronto() {
    const QString marcador = qEnvironmentVariable(kVariavelConfirmacao);
    if (marcador.isEmpty()) {
        return;
    }
    // Not for the processes this one starts in turn.
    qunsetenv(kVariavelConfirmacao);
    QTimer::singleShot(0, QCoreApplication::instance(), [marcador] {
        QFile file(marcador);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(QByteArray::number(QCoreApplication::applicationPid())) <= 0) {
            log::Warning("cannot confirm this version's start in " + marcador.toStdString());
        }
    });
}

}  // namespace quenbal
