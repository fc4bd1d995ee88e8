// Wiring of the program at start-up: the shell's hooks filled from the data module, the update
// check of a window's first activation, and the brand shown by the main window.
#pragma once

#include <QPointer>

#include "common/json.h"

namespace quenbal::shell {
class TFormPai;
class TFormPrincipal;
}  // namespace quenbal::shell

namespace quenbal {

// Fills the shell's hooks (brand colours, update check) from the data module `Dm`.
// `startedWithArguments` shortens the update check's pause for the point-of-sale window.
void InstallShellServices(bool startedWithArguments);

// Looks for a newer published version and, when there is one, opens the update screen on `window`.
// Runs on a background task; touches the window only on the interface thread.
void VerificarAtualizacao(QPointer<shell::TFormPai> window, bool startedWithArguments);

// The update record's "data_disponivel" (dd/mm/yyyy hh:mm:ss) has come; a date that cannot be read
// means the update is available now.
bool AtualizacaoDisponivel(const json::Value& registro);

// The main window in the brand's name and colour.
void ApplyBrand(shell::TFormPrincipal& window);

}  // namespace quenbal
