// What the operator and standard error are told about a print job: every job says what became of
// it, on the operator's screens and in the till's window alike.
#pragma once

#include <QString>

#include "shell/printer_service.h"

namespace quenbal {

// For the screen (Portuguese): "Impressão enviada para X." for a job sent; otherwise
// why nothing was printed, naming the printer or saying there is none.
QString PrintOutcomeText(const PrintOutcome& outcome);

// Writes a warning line on standard error for a job that was not sent (nothing for one that was);
// answers `outcome.sent()`.
bool LogPrintOutcome(const QString& jobTitle, const PrintOutcome& outcome);

}  // namespace quenbal
