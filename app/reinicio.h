// The start of the program again after an update: the executable in place, as a process of its
// own that outlives this one, with the arguments this run was given. The new process confirms that
// it came up by writing a marker file this run names; until then the sale and the program stay
// with this run. Tests replace the starter.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace quenbal {

// The environment variable that names the marker file to a started new version.
inline constexpr const char* kVariavelConfirmacao = "QUENBAL_CONFIRMAR_INICIO";
// A started process whose number is not known (a test's stand-in): it is never watched nor ended.
inline constexpr qint64 kProcessoSemNumero = -1;

// Answers the started process's number, kProcessoSemNumero, or 0 when it could not be started.
using TReiniciador =
    std::function<qint64(const QString& programa, const QStringList& argumentos, const QString& marcador)>;

// Starts `programa` with `argumentos`, telling it to write `marcador` once it is up.
qint64 Reiniciar(const QString& programa, const QStringList& argumentos, const QString& marcador);
// Empty restores the real start.
void SetReiniciador(TReiniciador reiniciador);

// Blocks until `marcador` exists (true), the process has ended, or `limiteMs` has passed.
bool AguardarConfirmacao(qint64 pid, const QString& marcador, int limiteMs);
// Ends a started process that must not carry on: asked to stop (a till run then cancels what it
// made), and with `forcar` killed when it has not stopped within a few seconds.
void EncerrarProcesso(qint64 pid, bool forcar);

// For the process being started: when an update started it, the marker is written once the event
// loop runs (the window is up by then). Call once, after the application object exists.
void ConfirmarInicioQuandoPronto();

}  // namespace quenbal
