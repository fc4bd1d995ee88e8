// Payment notifications: a push service's data object opens the paid charge, once the platform
// confirms it is paid; and, on the desktop, a note from the system's notification area when a
// charge is paid while the program's window is not the active one.
#pragma once

#include <QString>

#include "common/json.h"

namespace quenbal::screens {

// {"tipo": "PAGAMENTO", "pix": text holding the charge's JSON}. Nothing happens without a signed-in
// user (the session's user row), for another "tipo", or for a "pix" that is not an object;
// otherwise the charge (its fmp_idpk) is read from the platform and the paid view opened only when
// the platform reads it "Liquidado". `aplicativoFechado`: the program was started by the
// notification; the session is looked at after a wait of 3 s, which gives its login the time to
// finish.
void PushNotificationTratamento(const json::Value* objeto, bool aplicativoFechado);

// Shows a note from the system's notification area when the program's window is not active and the
// desktop offers one; otherwise nothing.
void AvisarNaAreaDeTrabalho(const QString& titulo, const QString& texto);

}  // namespace quenbal::screens
