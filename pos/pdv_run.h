// The point-of-sale run: the program started by a till shows only the charge window, ends when
// the window has written its return file, and turns SIGTERM, SIGINT and SIGHUP into the window's
// stop request, so even a till that gives up gets its answer.
#pragma once

#include <QString>

namespace quenbal::pos {

// Runs the charge window for the till's argument (a configuration file path or Base64 text) until
// the run ends; the data module `Dm` must exist. Answers the process exit code: 0 once the return
// file is written, 1 when it could not be written.
int RunPointOfSale(const QString& argument);

}  // namespace quenbal::pos
