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

namespace {

bool Unauthorized(const IResponsePtr& response) {
    const THttpResponse* http = response ? response->GetResponse() : nullptr;
    return http != nullptr && (http->StatusCode == 401 || http->StatusText == "Unauthorized");
}

}  // namespace

IResponsePtr TTalvenorPai::SendTo(const TOperation& op, const std::string& url, const IPayload* params) {
    if (!params || !FApi) {
        return nullptr;
    }
    if (op.check && TokenMissing()) {
        // The token was dropped (a 401 here or on another task): the session logs in again first.
        if (!FAuth || FAuth->Relogar(FAuth->Geracao()) != TRelogin::Aceito || TokenMissing()) {
            ReportError(kMensagemAutenticar);
            return nullptr;
        }
    }
    const std::uint64_t geracao = FAuth ? FAuth->Geracao() : 0;
    IResponsePtr response = Transmit(op, url, params);
    if (!op.bearer || !FAuth || !response) {
        return response;
    }
    if (!Unauthorized(response)) {
        FAuth->FimDaSequencia401();
        return response;
    }
    // Refused for its token: one new login with the session's credentials, then this request once
    // more. A 401 means the platform did not carry the request out, so repeating it (a charge's
    // creation included) cannot do it twice. A request that got no answer is never repeated.
    // A token that a new login of this streak gave is refused as well: no second login. A request
    // that carried an older token (refused with it at the same time) just repeats with the new one.
    const bool tokenDaSequencia = FAuth->NovoLoginNaSequencia() && FAuth->Geracao() == geracao;
    if (tokenDaSequencia || FAuth->Relogar(geracao) != TRelogin::Aceito) {
        return response;
    }
    IResponsePtr again = Transmit(op, url, params);
    if (again && !Unauthorized(again)) {
        FAuth->FimDaSequencia401();
    }
    return again;
}

IResponsePtr TTalvenorPai::Transmit(const TOperation& op, const std::string& url, const IPayload* params) {
    try {
        const std::optional<quenbal::json::Value> body = op.body ? params->toJson() : std::nullopt;
        const quenbal::json::Value* bodyPtr = body ? &*body : nullptr;
        const std::string token = FAuth ? FAuth->Token() : std::string();
        if (op.bearer) {
            FApi->HeaderCustomAdd("Authorization", "Bearer " + token);
        }
        const TTalvenorLogin::TokenEnviado enviado(token);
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
