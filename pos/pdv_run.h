// The point-of-sale run: the program started by a till shows only the charge window, ends when
// the window has written its return file, and turns SIGTERM, SIGINT and SIGHUP into the window's
// stop request, so even a till that gives up gets its answer.
#pragma once

#include <string>

namespace quenbal::pos {

// Runs the charge window for the till's configuration text (read once at start) until
// the run ends; the data module `Dm` must exist. Answers the process exit code: 0 once the return
// file is written, 2 when it is written and says the configuration was refused (not JSON, no user
// or password, an amount that cannot be charged exactly), 1 when it could not be written.
int RunPointOfSale(std::string configuration);

}  // namespace quenbal::pos
