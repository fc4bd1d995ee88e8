#include "common/endpoints.h"

#include <mutex>

#include "common/json.h"
#include "common/json_helpers.h"
#include "common/text.h"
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
Endpoints& Current() {
    static Endpoints current = DefaultEndpoints();
    return current;
}

}  // namespace

Endpoints DefaultEndpoints() {
    return {build::kApiProducao, build::kApiSandbox, build::kConfigDb, build::kImageBucket, build::kSite, ""};
}

Endpoints WithOverrides(Endpoints base, const json::Value* configuration) {
    const json::Value* endpoints = configuration ? configuration->find("endpoints") : nullptr;
    if (!endpoints || !endpoints->isObject()) {
        return base;
    }
    const auto take = [endpoints](const char* key, std::string& target) {
        const json::Value* v = endpoints->find(key);
        if (v && v->isString() && !IsBlank(v->text())) {
            target = std::string(Trim(v->text()));
        }
    };
    take("api_producao", base.apiProducao);
    take("api_sandbox", base.apiSandbox);
    take("config_db", base.configDb);
    take("image_bucket", base.imageBucket);
    take("site", base.site);
    take("ca_file", base.caFile);
    base.apiProducao = WithoutTrailingSlash(base.apiProducao);
    base.apiSandbox = WithoutTrailingSlash(base.apiSandbox);
    base.configDb = WithoutTrailingSlash(base.configDb);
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
