/*
 * Keeps one process-wide Endpoints value behind a mutex; it starts from the build's defaults.
 * WithOverrides is a pure step: it lays the configuration's "endpoints" members over a given base,
 * refuses insecure replacements for the three credential-carrying addresses, and then normalises
 * trailing slashes. Callers compute the result with WithOverrides and publish it with
 * SetCurrentEndpoints. CurrentEndpoints hands each reader a copy.
 */
#include "common/endpoints.h"

#include <mutex>

#include "common/json.h"
#include "common/json_helpers.h"
#include "common/text.h"
#include "common/web_address.h"
#include "quenbal/version_info.h"

namespace quenbal {

namespace {

std::string WithoutTrailingSlash(std::string url) {
    while (!url.empty() && url.back() == '/') {
        url.pop_back();
    }
    return url;
}

std::mutex gMutex;
// The function-local static builds the defaults on first use. Its callers hold gMutex around every
// read and write of it.
Endpoints& Current() {
    static Endpoints current = DefaultEndpoints();
    return current;
}

}  // namespace

Endpoints DefaultEndpoints() {
    return {build::kApiProducao, build::kApiSandbox, build::kConfigDb, build::kImageBucket, build::kSite, ""};
}

Endpoints WithOverrides(Endpoints base, const json::Value* configuration, std::string* refused) {
    // A null configuration, or a missing or non-object "endpoints" member, returns `base`
    // untouched, and the slash normalisation below is skipped too.
    const json::Value* endpoints = configuration ? configuration->find("endpoints") : nullptr;
    if (!endpoints || !endpoints->isObject()) {
        return base;
    }
    // Only a string member that is not blank replaces the target, and it is stored trimmed.
    // Missing, non-string or blank members leave the target as it was.
    const auto take = [endpoints](const char* key, std::string& target) {
        const json::Value* v = endpoints->find(key);
        if (v && v->isString() && !IsBlank(v->text())) {
            target = std::string(Trim(v->text()));
        }
    };
    // Works on a copy, so a refused value never reaches the target. When the key is absent, the
    // copy is the current address, so that address is checked too, and one that
    // MayCarryCredentials rejects also produces a refusal line.
    const auto takeSecure = [&](const char* key, std::string& target) {
        std::string value = target;
        take(key, value);
        if (MayCarryCredentials(value)) {
            target = value;
            return;
        }
        const std::string line = std::string("O endereço \"") + value + "\" de \"" + key +
                                 "\" em Configuration.json não é https:// e foi recusado; o padrão " +
                                 target + " segue em uso.";
        if (refused != nullptr) {
            *refused += (refused->empty() ? "" : "\n") + line;
        }
    };
    takeSecure("api_producao", base.apiProducao);
    takeSecure("api_sandbox", base.apiSandbox);
    takeSecure("config_db", base.configDb);
    take("image_bucket", base.imageBucket);
    take("site", base.site);
    take("ca_file", base.caFile);
    // Normalising after the overrides gives defaults and configured addresses the same shape.
    base.apiProducao = WithoutTrailingSlash(base.apiProducao);
    base.apiSandbox = WithoutTrailingSlash(base.apiSandbox);
    base.configDb = WithoutTrailingSlash(base.configDb);
    // Adds one slash only when it is missing; an empty bucket address stays empty.
    if (!base.imageBucket.empty() && base.imageBucket.back() != '/') {
        base.imageBucket += '/';
    }
    return base;
}

Endpoints CurrentEndpoints() {
    std::lock_guard lock(gMutex);
    return Current();
}

void SetCurrentEndpoints(const Endpoints& endpoints) {
    std::lock_guard lock(gMutex);
    Current() = endpoints;
}

}  // namespace quenbal
