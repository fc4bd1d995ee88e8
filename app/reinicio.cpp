#include "app/reinicio.h"

#include <QProcess>
#include <mutex>
#include <string>

#include "common/log.h"

namespace quenbal {

namespace {

std::mutex g_mutex;
TReiniciador g_reiniciador;

bool IniciarDesacoplado(const QString& programa, const QStringList& argumentos) {
    qint64 pid = 0;
    if (!QProcess::startDetached(programa, argumentos, QString(), &pid)) {
        log::Error("cannot start " + programa.toStdString() + " again after the update");
        return false;
    }
    // Whoever started this run (a test, a till) learns which process carries on.
    log::Info("the updated program runs as process " + std::to_string(pid));
    return true;
}

}  // namespace

bool Reiniciar(const QString& programa, const QStringList& argumentos) {
    TReiniciador reiniciador;
    {
        std::lock_guard lock(g_mutex);
        reiniciador = g_reiniciador;
    }
    return reiniciador ? reiniciador(programa, argumentos) : IniciarDesacoplado(programa, argumentos);
}

void SetReiniciador(TReiniciador reiniciador) {
    std::lock_guard lock(g_mutex);
    g_reiniciador = std::move(reiniciador);
}

}  // namespace quenbal
