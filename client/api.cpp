/*
 * Builds the client facade: one shared transport, a login owned here, and thirteen services that
 * each hold a pointer to that login. Environment and internal-error settings go to the login first
 * and then to every service through ForEachService. Response errors go only to the transport. The
 * constructor ends with SetAmbiente, so every part starts in the requested environment.
 */
#include "client/api.h"

namespace talvenor::api {

TTalvenorApi::TTalvenorApi(TTalvenorAmbiente Ambiente)
    : FApiVersion(kVersionSDK), FApi(TApi::New(TApiVariant::Platform, "", 20000, 20000)) {
    // The login is created before the handler can run, and the handler only touches the login.
    FApi->SetOnUnauthorized([this] {
        // An unauthorized answer clears the login's cache. The null check covers the moment before
        // FLogin is created.
        if (FLogin) {
            FLogin->LimparCache();
        }
    });
    FLogin = std::make_unique<TTalvenorLogin>(FApi);
    TTalvenorLogin* login = FLogin.get();
    // Services receive the raw login pointer. FLogin is declared before them, so it is destroyed
    // after all of them.
    FAplicativo = std::make_unique<TTalvenorAplicativo>(login);
    FSistema = std::make_unique<TTalvenorSistema>(login);
    FEmpresa = std::make_unique<TTalvenorEmpresa>(login);
    FCliente = std::make_unique<TTalvenorCliente>(login);
    FFornecedor = std::make_unique<TTalvenorFornecedor>(login);
    FTransportador = std::make_unique<TTalvenorTransportador>(login);
    FProduto = std::make_unique<TTalvenorProduto>(login);
    FPushNotificationToken = std::make_unique<TTalvenorPushNotificationToken>(login);
    FUsuario = std::make_unique<TTalvenorUsuario>(login);
    FEstoque = std::make_unique<TTalvenorEstoque>(login);
    FFormaPagamento = std::make_unique<TTalvenorFormaPagamento>(login);
    FFinanceiroMovimento = std::make_unique<TTalvenorFinanceiroMovimento>(login);
    FFinanceiroConta = std::make_unique<TTalvenorFinanceiroConta>(login);
    SetAmbiente(Ambiente);
}

TTalvenorApi::~TTalvenorApi() {
    // FApi is shared through Api() and can outlive this object, so the handlers that capture this
    // are removed first.
    FApi->SetOnCommunicationError(nullptr);
    FApi->SetOnUnauthorized(nullptr);
}

template <class F>
void TTalvenorApi::ForEachService(F&& f) {
    f(*FAplicativo);
    f(*FSistema);
    f(*FEmpresa);
    f(*FCliente);
    f(*FFornecedor);
    f(*FTransportador);
    f(*FProduto);
    f(*FUsuario);
    f(*FEstoque);
    f(*FFormaPagamento);
    f(*FFinanceiroConta);
    f(*FPushNotificationToken);
    f(*FFinanceiroMovimento);
}

void TTalvenorApi::SetAmbiente(TTalvenorAmbiente value) {
    FAmbiente = value;
    FLogin->SetAmbiente(value);
    // The login is not in ForEachService's list, so it is set separately just above.
    ForEachService([value](TTalvenorPai& service) { service.SetAmbiente(value); });
}

void TTalvenorApi::SetOnInternalError(TOnInternalError value) {
    FLogin->SetOnInternalError(value);
    // Each service receives its own copy of the handler through its by-value setter.
    ForEachService([&value](TTalvenorPai& service) { service.SetOnInternalError(value); });
}

void TTalvenorApi::SetOnResponseError(TOnCommunicationError value) {
    FOnResponseError = value;
    // A copy stays in FOnResponseError; the transport receives the moved original.
    FApi->SetOnCommunicationError(std::move(value));
}

}  // namespace talvenor::api
