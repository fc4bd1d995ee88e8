#include "client/parent.h"

#include "common/text.h"

namespace talvenor::api {

TTalvenorPai::TTalvenorPai(TTalvenorLogin* pAuth) : FAuth(pAuth), FApi(pAuth ? pAuth->Api() : nullptr) {}

TTalvenorAmbiente TTalvenorPai::Ambiente() const {
    std::lock_guard lock(FMutex);
    return FAmbiente;
}

void TTalvenorPai::SetAmbiente(TTalvenorAmbiente value) {
    std::lock_guard lock(FMutex);
    FAmbiente = value;
}

bool TTalvenorPai::TokenMissing() const {
    return !FAuth || quenbal::IsBlank(FAuth->Token());
}

IResponsePtr TTalvenorPai::Send(const TOperation& op, const IPayload* params) {
    if (!params) {
        return nullptr;
    }
    std::string url;
    try {
        url = UrlAmbiente(Ambiente(), op.path) + (op.tail ? params->toParams() : std::string());
    } catch (const std::exception& e) {
        ReportError(e.what());
        return nullptr;
    }
    return SendTo(op, url, params);
}

IResponsePtr TTalvenorPai::SendTo(const TOperation& op, const std::string& url, const IPayload* params) {
    if (!params || !FApi) {
        return nullptr;
    }
    if (op.check && TokenMissing()) {
        ReportError(kMensagemAutenticar);
        return nullptr;
    }
    try {
        const std::optional<quenbal::json::Value> body = op.body ? params->toJson() : std::nullopt;
        const quenbal::json::Value* bodyPtr = body ? &*body : nullptr;
        if (op.bearer) {
            FApi->HeaderCustomAdd("Authorization", "Bearer " + (FAuth ? FAuth->Token() : std::string()));
        }
        switch (op.verb) {
            case TVerb::Get:
                return FApi->Get(url);
            case TVerb::Post:
                return FApi->Post(url, bodyPtr);
            case TVerb::Put:
                return FApi->Put(url, bodyPtr);
            case TVerb::Delete:
                return FApi->Delete(url);
        }
    } catch (const std::exception& e) {
        ReportError(e.what());
    }
    return nullptr;
}

}  // namespace talvenor::api
