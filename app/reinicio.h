// The start of the program again after an update: the executable in place, as a process of its
// own that outlives this one, with the arguments this run was given. Tests replace the starter.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace quenbal {

using TReiniciador = std::function<bool(const QString& programa, const QStringList& argumentos)>;

// Starts `programa` with `argumentos`; false when it could not be started.
bool Reiniciar(const QString& programa, const QStringList& argumentos);
// Empty restores the real start.
void SetReiniciador(TReiniciador reiniciador);

}  // namespace quenbal
