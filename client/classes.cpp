/*
 * Builds environment URLs from the endpoints that are current at each call, and delivers internal
 * errors. The handler is copied under the lock and called outside it, so a handler may reassign
 * the event without deadlocking.
 */
#include "client/classes.h"

#include "common/endpoints.h"

namespace talvenor::api {

std::string UrlAmbiente(TTalvenorAmbiente ambiente, const std::string& path) {
    const quenbal::Endpoints endpoints = quenbal::CurrentEndpoints();
    return (ambiente == TTalvenorAmbiente::amSandbox ? endpoints.apiSandbox : endpoints.apiProducao) + path;
}

void TTalvenorComponent::SetOnInternalError(TOnInternalError value) {
    std::lock_guard lock(FEventMutex);
    FOnInternalError = std::move(value);
}

void TTalvenorComponent::ReportError(const std::string& message) const {
    TOnInternalError handler;
    {
        std::lock_guard lock(FEventMutex);
        handler = FOnInternalError;
    }
    if (handler) {
        handler(this, message);
    }
}

}  // namespace talvenor::api
