// The platform's entity services. Every operation is one row of an operation table (verb, path,
// tail, body, token check, Bearer header) run by TTalvenorPai; the classes only give the rows
// their names and types.
#pragma once

#include <memory>
#include <string>

#include "client/entity_params.h"
#include "client/financeiro_movimento_pix.h"
#include "client/parent.h"
#include "client/responses.h"

namespace talvenor::api {

// Inherits TTalvenorPai's constructors and declares no fields, so it is built exactly as the base
// is and keeps no state of its own.
class TTalvenorAplicativo : public TTalvenorPai {
  public:
    using TTalvenorPai::TTalvenorPai;
    std::shared_ptr<IResponseAplicativoGet> Get(const std::shared_ptr<IAplicativoGet>& params);
};

class TTalvenorSistema : public TTalvenorPai {
  public:
    using TTalvenorPai::TTalvenorPai;
    std::shared_ptr<IResponseSistemaGet> Get(const std::shared_ptr<ISistemaGet>& params);
};

class TTalvenorEmpresa : public TTalvenorPai {
  public:
    using TTalvenorPai::TTalvenorPai;
    std::shared_ptr<IResponseEmpresaGet> Get(const std::shared_ptr<IEmpresaGet>& params);
    // Refused without at least one user.
    std::shared_ptr<IResponseEmpresaPost> Post(const std::shared_ptr<IEmpresaPost>& params);
    // Refused without the company's identifier (checked before the token).
    std::shared_ptr<IResponseEmpresaPut> Put(const std::shared_ptr<IEmpresaPut>& params);
    // Takes the company's identifier itself; refused when it is blank.
    std::shared_ptr<IResponseEmpresaDelete> Delete(const std::string& empresaIdpk);
    std::shared_ptr<IResponseEmpresaPutLogotipo> PutLogotipo(const std::shared_ptr<IEmpresaLogotipo>& params);
    std::shared_ptr<IResponseEmpresaPutCertificado> PutCertificado(
        const std::shared_ptr<IEmpresaCertificado>& params);
};

// Customers, suppliers and carriers share one shape; `R` names their paths and answer types.
template <class R>
class TTalvenorCadastro : public TTalvenorPai {
  public:
    using TTalvenorPai::TTalvenorPai;
    // Each method hands Run one row whose six values follow the order named at the top of this
    // file; for a read that means the tail is used, no body is sent, and both the token check and
    // the Bearer header are on.
    std::shared_ptr<typename R::GetResponse> Get(const std::shared_ptr<IPayloadGet>& params) {
        return Run<typename R::GetResponse>({TVerb::Get, R::kPath, true, false, true, true}, params.get());
    }
    // Uses the same flags as Get, only against kDocumentoPath, so the existence check obeys the
    // same token and header rules as an ordinary read.
    std::shared_ptr<typename R::DocumentoResponse> GetDocumentoExiste(
        const std::shared_ptr<IDocumentoGet>& params) {
        return Run<typename R::DocumentoResponse>({TVerb::Get, R::kDocumentoPath, true, false, true, true},
                                                  params.get());
    }
    // Writes differ from reads in two of the six values: a body is sent and the token-check flag
    // is false. Put below uses the identical row with TVerb::Put.
    std::shared_ptr<typename R::PostResponse> Post(const std::shared_ptr<IRegistrosPost>& params) {
        return Run<typename R::PostResponse>({TVerb::Post, R::kPath, true, true, false, true}, params.get());
    }
    std::shared_ptr<typename R::PutResponse> Put(const std::shared_ptr<IPayloadPut>& params) {
        return Run<typename R::PutResponse>({TVerb::Put, R::kPath, true, true, false, true}, params.get());
    }
    // Delete reuses the read row's flags with TVerb::Delete: no body, token check and Bearer
    // header on.
    std::shared_ptr<typename R::DeleteResponse> Delete(const std::shared_ptr<IPayloadDelete>& params) {
        return Run<typename R::DeleteResponse>({TVerb::Delete, R::kPath, true, false, true, true},
                                               params.get());
    }
};

// A resource struct must supply both path constants and all five answer-type aliases, because
// every TTalvenorCadastro method names one of them. A new kind of registry needs one more such
// struct plus an alias below.
struct ClienteResource {
    // These are static constexpr pointers to string literals, so the template reads them without
    // any object, and they last for the whole program.
    static constexpr const char* kPath = "/api/v1/Cliente/Cliente";
    static constexpr const char* kDocumentoPath = "/api/v1/Cliente/DocumentoExiste";
    using GetResponse = TResponseClienteGet;
    using DocumentoResponse = TResponseClienteGetDocumentoExiste;
    using PostResponse = TResponseClientePost;
    using PutResponse = TResponseClientePut;
    using DeleteResponse = TResponseClienteDelete;
};

struct FornecedorResource {
    // Only the path segment differs from ClienteResource; the answer types are the supplier's own.
    static constexpr const char* kPath = "/api/v1/Fornecedor/Fornecedor";
    static constexpr const char* kDocumentoPath = "/api/v1/Fornecedor/DocumentoExiste";
    using GetResponse = TResponseFornecedorGet;
    using DocumentoResponse = TResponseFornecedorGetDocumentoExiste;
    using PostResponse = TResponseFornecedorPost;
    using PutResponse = TResponseFornecedorPut;
    using DeleteResponse = TResponseFornecedorDelete;
};

struct TransportadorResource {
    // Same layout as the other two resources, so TTalvenorTransportador gets the identical five
    // operations and flags.
    static constexpr const char* kPath = "/api/v1/Transportador/Transportador";
    static constexpr const char* kDocumentoPath = "/api/v1/Transportador/DocumentoExiste";
    using GetResponse = TResponseTransportadorGet;
    using DocumentoResponse = TResponseTransportadorGetDocumentoExiste;
    using PostResponse = TResponseTransportadorPost;
    using PutResponse = TResponseTransportadorPut;
    using DeleteResponse = TResponseTransportadorDelete;
};

using TTalvenorCliente = TTalvenorCadastro<ClienteResource>;
using TTalvenorFornecedor = TTalvenorCadastro<FornecedorResource>;
using TTalvenorTransportador = TTalvenorCadastro<TransportadorResource>;

// Like the other plain services, it has no fields, so each call depends only on its parameters and
// on the base object's configuration.
class TTalvenorProduto : public TTalvenorPai {
  public:
    using TTalvenorPai::TTalvenorPai;
    std::shared_ptr<IResponseProdutoGet> Get(const std::shared_ptr<IProdutoGet>& params);
    std::shared_ptr<IResponseProdutoPost> Post(const std::shared_ptr<IProdutoPost>& params);
    std::shared_ptr<IResponseProdutoPut> Put(const std::shared_ptr<IProdutoPut>& params);
    std::shared_ptr<IResponseProdutoDelete> Delete(const std::shared_ptr<IProdutoDelete>& params);
};

class TTalvenorUsuario : public TTalvenorPai {
  public:
    using TTalvenorPai::TTalvenorPai;
    std::shared_ptr<IResponseUsuarioGet> Get(const std::shared_ptr<IUsuarioGet>& params);
    std::shared_ptr<IResponseUsuarioRecuperarSenha> RecuperarSenha(
        const std::shared_ptr<IUsuarioRecuperarSenha>& params);
    // Sent without any Authorization header.
    std::shared_ptr<IResponseTemplateUsuarioTipoGet> Tipos();
};

class TTalvenorEstoque : public TTalvenorPai {
  public:
    using TTalvenorPai::TTalvenorPai;
    std::shared_ptr<IResponseEstoqueGet> GetMovimento(const std::shared_ptr<IEstoqueGet>& params);
    std::shared_ptr<IResponseEstoqueGetManual> GetMovimentoManual(
        const std::shared_ptr<IEstoqueManualGet>& params);
    std::shared_ptr<IResponseEstoquePostManual> PostMovimentoManual(
        const std::shared_ptr<IEstoqueManualPost>& params);
};

class TTalvenorFormaPagamento : public TTalvenorPai {
  public:
    using TTalvenorPai::TTalvenorPai;
    std::shared_ptr<IResponseFormaPagamentoGet> Get(const std::shared_ptr<IFormaPagamentoGet>& params);
};

class TFinanceiroMovimentoBoleto : public TTalvenorPai {
  public:
    using TTalvenorPai::TTalvenorPai;
    std::shared_ptr<IResponseFinanceiroMovimentoBoletoGet> Get(
        const std::shared_ptr<IFinanceiroMovimentoBoletoGet>& params);
    std::shared_ptr<IResponseFinanceiroMovimentoBoletoPost> Post(
        const std::shared_ptr<IFinanceiroMovimentoBoletoPost>& params);
    std::shared_ptr<IResponseFinanceiroMovimentoBoletoDelete> Delete(
        const std::shared_ptr<IFinanceiroMovimentoBoletoDelete>& params);
};

class TTalvenorFinanceiroConta : public TTalvenorPai {
  public:
    using TTalvenorPai::TTalvenorPai;
    std::shared_ptr<IResponseFinanceiroContaGet> Get(const std::shared_ptr<IFinanceiroContaGet>& params);
};

class TTalvenorPushNotificationToken : public TTalvenorPai {
  public:
    using TTalvenorPai::TTalvenorPai;
    std::shared_ptr<IResponsePushNotificationTokenGet> Get(
        const std::shared_ptr<IPushNotificationTokenGet>& params);
    std::shared_ptr<IResponsePushNotificationTokenPost> Post(
        const std::shared_ptr<IPushNotificationTokenPost>& params);
    std::shared_ptr<IResponsePushNotificationTokenDelete> Delete(
        const std::shared_ptr<IPushNotificationTokenDelete>& params);
};

// Holds the charge services: instant PIX charges and bank slips. Its environment and error event
// reach both.
class TTalvenorFinanceiroMovimento : public TTalvenorPai {
  public:
    // It declares its own constructor from a TTalvenorLogin pointer instead of inheriting the base
    // constructors as its sibling services do.
    explicit TTalvenorFinanceiroMovimento(TTalvenorLogin* pAuth);
    // Both accessors dereference their unique_ptr without checking it, and the references they
    // return stay valid only as long as this object lives.
    TTalvenorFinanceiroMovimentoPix& Pix() { return *FPix; }
    TFinanceiroMovimentoBoleto& Boleto() { return *FBoleto; }
    // These two overrides are the only way settings set on this object can travel on to FPix and
    // FBoleto, which callers reach only through the accessors.
    void SetAmbiente(TTalvenorAmbiente value) override;
    void SetOnInternalError(TOnInternalError value) override;

  private:
    // Owned outright: destroying this object destroys both services, so references taken from
    // Pix() or Boleto() must not outlive it.
    std::unique_ptr<TTalvenorFinanceiroMovimentoPix> FPix;
    std::unique_ptr<TFinanceiroMovimentoBoleto> FBoleto;
};

}  // namespace talvenor::api
