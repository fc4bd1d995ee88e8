// The outside addresses the program talks to. Compiled-in defaults, overridable at run time by the
// optional "endpoints" object of Configuration.json.
#pragma once

#include <string>

namespace quenbal {

namespace json {
class Value;
}

struct Endpoints {
    std::string apiProducao;  // production platform API, no trailing slash
    std::string apiSandbox;   // sandbox platform API, no trailing slash
    std::string configDb;     // configuration database, no trailing slash
    std::string imageBucket;  // image bucket, ends in "/"
    std::string site;         // product web site
    std::string caFile;       // extra CA bundle to trust besides the system's; empty for none

    bool operator==(const Endpoints&) const = default;
};

Endpoints DefaultEndpoints();
// Members "api_producao", "api_sandbox", "config_db", "image_bucket", "site", "ca_file" of the
// configuration's "endpoints" object replace the matching address when they are non-empty text.
// The platform's and the configuration database's addresses carry the password, tokens and the
// update records: one that is not https (plain http only to this machine) is refused, the build's
// address stays, and `refused` (when given) gets a line for the operator on why.
Endpoints WithOverrides(Endpoints base, const json::Value* configuration, std::string* refused = nullptr);

// The process-wide endpoints: set once at start-up, read by every client.
Endpoints CurrentEndpoints();
void SetCurrentEndpoints(const Endpoints& endpoints);

}  // namespace quenbal
