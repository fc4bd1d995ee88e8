// Every response wrapper of the platform's services (TResponseLogar, TResponseClienteGet, ...) with
// its interface name (IResponseLogar, ...), used through std::shared_ptr, and every response model.
// Each wrapper is a TResponseOf (client/response_wrapper.h) of its model's top-level class; the
// pairs are listed in client/response/models.def. Each generated model header declares its own
// pair, so a file that needs one answer can include just that header and client/response_wrapper.h.
#pragma once

#include "client/response/all_models.h"
#include "client/response_wrapper.h"
