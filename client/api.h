// The client facade: one transport, the login and one service per platform resource, all in the
// same environment and reporting to the same error event. A 401 from any request drops the login.
#pragma once

#include <memory>
#include <string>

#include "client/classes.h"
#include "client/communication.h"
#include "client/login.h"
#include "client/services.h"

namespace talvenor::api {

// Not copyable: the services hold a raw pointer to the owned login, and the transport's
// unauthorized handler captures this.
class TTalvenorApi {
  public:
    explicit TTalvenorApi(TTalvenorAmbiente Ambiente);
    ~TTalvenorApi();
    TTalvenorApi(const TTalvenorApi&) = delete;
    TTalvenorApi& operator=(const TTalvenorApi&) = delete;

    // The constructor copies this into FApiVersion, and VersionSDK returns that copy.
    static constexpr const char* kVersionSDK = "1.22.3.30";
    std::string VersionSDK() const { return FApiVersion; }

    TTalvenorAmbiente Ambiente() const { return FAmbiente; }
    void SetAmbiente(TTalvenorAmbiente value);
    void SetOnInternalError(TOnInternalError value);
    void SetOnResponseError(TOnCommunicationError value);

    // Each accessor dereferences a member created in the constructor, so the references stay valid
    // for the facade's whole life.
    TTalvenorAplicativo& Aplicativo() { return *FAplicativo; }
    TTalvenorLogin& Login() { return *FLogin; }
    TTalvenorSistema& Sistema() { return *FSistema; }
    TTalvenorEmpresa& Empresa() { return *FEmpresa; }
    TTalvenorCliente& Cliente() { return *FCliente; }
    TTalvenorFornecedor& Fornecedor() { return *FFornecedor; }
    TTalvenorTransportador& Transportador() { return *FTransportador; }
    TTalvenorProduto& Produto() { return *FProduto; }
    TTalvenorPushNotificationToken& PushNotificationToken() { return *FPushNotificationToken; }
    TTalvenorUsuario& Usuario() { return *FUsuario; }
    TTalvenorEstoque& Estoque() { return *FEstoque; }
    TTalvenorFormaPagamento& FormaPagamento() { return *FFormaPagamento; }
    TTalvenorFinanceiroConta& FinanceiroConta() { return *FFinanceiroConta; }
    TTalvenorFinanceiroMovimento& FinanceiroMovimento() { return *FFinanceiroMovimento; }
    // Handing out the shared transport lets callers keep it after the facade is gone.
    const std::shared_ptr<TApi>& Api() const { return FApi; }

  private:
    // Every service, in the order the environment and the error event reach them.
    template <class F>
    void ForEachService(F&& f);

    std::string FApiVersion;
    // Overwritten by the SetAmbiente call at the end of the constructor, so this default is never
    // observed from outside.
    TTalvenorAmbiente FAmbiente = TTalvenorAmbiente::amProducao;
    // Declared first, so it is destroyed last, after the login and the services built on it.
    std::shared_ptr<TApi> FApi;
    // Declared before every service, so the login outlives all the services holding its pointer.
    std::unique_ptr<TTalvenorLogin> FLogin;
    std::unique_ptr<TTalvenorAplicativo> FAplicativo;
    std::unique_ptr<TTalvenorSistema> FSistema;
    std::unique_ptr<TTalvenorEmpresa> FEmpresa;
    std::unique_ptr<TTalvenorCliente> FCliente;
    std::unique_ptr<TTalvenorFornecedor> FFornecedor;
    std::unique_ptr<TTalvenorTransportador> FTransportador;
    std::unique_ptr<TTalvenorProduto> FProduto;
    std::unique_ptr<TTalvenorPushNotificationToken> FPushNotificationToken;
    std::unique_ptr<TTalvenorUsuario> FUsuario;
    std::unique_ptr<TTalvenorEstoque> FEstoque;
    std::unique_ptr<TTalvenorFormaPagamento> FFormaPagamento;
    std::unique_ptr<TTalvenorFinanceiroMovimento> FFinanceiroMovimento;
    std::unique_ptr<TTalvenorFinanceiroConta> FFinanceiroConta;
    TOnCommunicationError FOnResponseError;
};

}  // namespace talvenor::api
