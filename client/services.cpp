/*
 * Defines the platform's service calls. Each method picks a fixed operation descriptor (verb, path
 * and the flags named in the column comment) and hands it, with the request parameters, to Run,
 * which returns the matching response wrapper. Some Empresa methods first check required input; on
 * failure they report a message through ReportError and return null without making a call. The
 * financial-movement service owns the PIX and boleto sub-services and forwards environment and
 * error-handler changes to them, so all three stay in step.
 */
#include "client/services.h"

#include "common/text.h"

namespace talvenor::api {

namespace {
// verb, path, tail, body, check, bearer
constexpr TOperation kAplicativoGet{TVerb::Get, "/api/v1/Aplicativo/Aplicativo", true, false, false, false};
// Despite the method name Get, this is a POST whose parameters go in the body, with no tail and no
// bearer.
constexpr TOperation kSistemaGet{TVerb::Post, "/api/v1/Sistema/Sistema", false, true, false, false};
constexpr TOperation kEmpresaGet{TVerb::Get, "/api/v1/Empresa/Empresa", true, false, true, true};
// Creating a company has the bearer flag off, as do the application, system, password-renewal and
// user-type operations.
constexpr TOperation kEmpresaPost{TVerb::Post, "/api/v1/Empresa/Empresa", false, true, false, false};
constexpr TOperation kEmpresaPut{TVerb::Put, "/api/v1/Empresa/Empresa", true, true, false, true};
constexpr TOperation kEmpresaDelete{TVerb::Delete, "/api/v1/Empresa/Empresa", true, false, false, true};
// The logo and certificate uploads set all four flags: tail, body, check and bearer.
constexpr TOperation kEmpresaLogotipo{TVerb::Put, "/api/v1/Empresa/Logotipo", true, true, true, true};
constexpr TOperation kEmpresaCertificado{TVerb::Put, "/api/v1/Empresa/Certificado", true, true, true, true};
constexpr TOperation kProdutoGet{TVerb::Get, "/api/v1/Produto/Produto", true, false, true, true};
// Unlike the company create, the product create sends both a tail and a body with the bearer set.
constexpr TOperation kProdutoPost{TVerb::Post, "/api/v1/Produto/Produto", true, true, false, true};
constexpr TOperation kProdutoPut{TVerb::Put, "/api/v1/Produto/Produto", true, true, false, true};
constexpr TOperation kProdutoDelete{TVerb::Delete, "/api/v1/Produto/Produto", true, false, true, true};
constexpr TOperation kUsuarioGet{TVerb::Get, "/api/v1/Usuario/Usuario", true, false, true, true};
constexpr TOperation kUsuarioRecuperarSenha{TVerb::Post, "/api/v1/Usuario/RenovarSenha", false, true, false,
                                            false};
// The only operation with every flag off; Tipos pairs it with an empty parameter object.
constexpr TOperation kUsuarioTipos{TVerb::Get, "/api/v1/Usuario/Tipo", false, false, false, false};
constexpr TOperation kEstoqueMovimento{TVerb::Get, "/api/v1/Estoque/Movimento", true, false, true, true};
constexpr TOperation kEstoqueManualGet{TVerb::Get, "/api/v1/Estoque/MovimentoManual", true, false, true,
                                       true};
constexpr TOperation kEstoqueManualPost{TVerb::Post, "/api/v1/Estoque/MovimentoManual", true, true, false,
                                        true};
constexpr TOperation kFormaPagamentoGet{
    TVerb::Get, "/api/v1/FormaPagamento/FormaPagamento", true, false, true, true};
constexpr TOperation kBoletoGet{TVerb::Get, "/api/v1/FinanceiroMovimento/Boleto", true, false, true, true};
constexpr TOperation kBoletoPost{TVerb::Post, "/api/v1/FinanceiroMovimento/Boleto", true, true, false, true};
constexpr TOperation kBoletoDelete{TVerb::Delete, "/api/v1/FinanceiroMovimento/Boleto", true, false, true,
                                   true};
constexpr TOperation kFinanceiroContaGet{
    TVerb::Get, "/api/v1/FinanceiroConta/FinanceiroConta", true, false, true, true};
constexpr TOperation kPushGet{TVerb::Get, "/api/v1/PushNotificationToken/Buscar", true, false, true, true};
// The push-token paths name distinct actions (Buscar, Adicionar, Remover) rather than sharing one
// path across verbs.
constexpr TOperation kPushPost{TVerb::Post, "/api/v1/PushNotificationToken/Adicionar", true, true, false,
                               true};
constexpr TOperation kPushDelete{TVerb::Delete, "/api/v1/PushNotificationToken/Remover", true, false, true,
                                 true};

// These are the user-facing messages that the Empresa checks below pass to ReportError.
constexpr const char* kMensagemEmpresaDelete = "Código da empresa não informado.";
constexpr const char* kMensagemEmpresaCodigo = "Código único da empresa não informado.";
constexpr const char* kMensagemEmpresaUsuarios =
    "Atenção, para cadastrar uma nova empresa, você precisa informar um ou mais usuários.";

// The identifier alone as a delete request's tail: "/" + identifier.
class TIdentifierTail : public IPayload {
  public:
    // Takes the identifier by value and moves it in. Example: "42" gives the tail "/42". Delete
    // rejects a blank identifier before building one.
    explicit TIdentifierTail(std::string idpk) : idpk_(std::move(idpk)) {}
    std::string toParams() const override { return "/" + idpk_; }

  private:
    std::string idpk_;
};
}  // namespace

std::shared_ptr<IResponseAplicativoGet> TTalvenorAplicativo::Get(
    const std::shared_ptr<IAplicativoGet>& params) {
    // Run receives a raw pointer; the caller's shared_ptr keeps the parameters alive for the call.
    return Run<TResponseAplicativoGet>(kAplicativoGet, params.get());
}

std::shared_ptr<IResponseSistemaGet> TTalvenorSistema::Get(const std::shared_ptr<ISistemaGet>& params) {
    return Run<TResponseSistemaGet>(kSistemaGet, params.get());
}

std::shared_ptr<IResponseEmpresaGet> TTalvenorEmpresa::Get(const std::shared_ptr<IEmpresaGet>& params) {
    return Run<TResponseEmpresaGet>(kEmpresaGet, params.get());
}

std::shared_ptr<IResponseEmpresaPost> TTalvenorEmpresa::Post(const std::shared_ptr<IEmpresaPost>& params) {
    // The check runs only when params is non-null; null params skip it and reach Run as nullptr.
    // An empty user list reports the message and returns null, and no request is made.
    if (params && params->getUsuarios().empty()) {
        ReportError(kMensagemEmpresaUsuarios);
        return nullptr;
    }
    return Run<TResponseEmpresaPost>(kEmpresaPost, params.get());
}

std::shared_ptr<IResponseEmpresaPut> TTalvenorEmpresa::Put(const std::shared_ptr<IEmpresaPut>& params) {
    // This uses empty(), whereas Delete uses IsBlank, so the two checks can judge the same
    // identifier text differently.
    if (params && params->getEmpresaIdpk().empty()) {
        ReportError(kMensagemEmpresaCodigo);
        return nullptr;
    }
    return Run<TResponseEmpresaPut>(kEmpresaPut, params.get());
}

std::shared_ptr<IResponseEmpresaDelete> TTalvenorEmpresa::Delete(const std::string& empresaIdpk) {
    if (quenbal::IsBlank(empresaIdpk)) {
        ReportError(kMensagemEmpresaDelete);
        return nullptr;
    }
    // The tail lives on this method's stack, and its address passed to Run is valid only until
    // Delete returns.
    const TIdentifierTail tail(empresaIdpk);
    return Run<TResponseEmpresaDelete>(kEmpresaDelete, &tail);
}

std::shared_ptr<IResponseEmpresaPutLogotipo> TTalvenorEmpresa::PutLogotipo(
    const std::shared_ptr<IEmpresaLogotipo>& params) {
    if (params && params->getEmpresaIdpk().empty()) {
        ReportError(kMensagemEmpresaCodigo);
        return nullptr;
    }
    return Run<TResponseEmpresaPutLogotipo>(kEmpresaLogotipo, params.get());
}

std::shared_ptr<IResponseEmpresaPutCertificado> TTalvenorEmpresa::PutCertificado(
    const std::shared_ptr<IEmpresaCertificado>& params) {
    if (params && params->getEmpresaIdpk().empty()) {
        ReportError(kMensagemEmpresaCodigo);
        return nullptr;
    }
    return Run<TResponseEmpresaPutCertificado>(kEmpresaCertificado, params.get());
}

std::shared_ptr<IResponseProdutoGet> TTalvenorProduto::Get(const std::shared_ptr<IProdutoGet>& params) {
    return Run<TResponseProdutoGet>(kProdutoGet, params.get());
}

std::shared_ptr<IResponseProdutoPost> TTalvenorProduto::Post(const std::shared_ptr<IProdutoPost>& params) {
    return Run<TResponseProdutoPost>(kProdutoPost, params.get());
}

std::shared_ptr<IResponseProdutoPut> TTalvenorProduto::Put(const std::shared_ptr<IProdutoPut>& params) {
    return Run<TResponseProdutoPut>(kProdutoPut, params.get());
}

std::shared_ptr<IResponseProdutoDelete> TTalvenorProduto::Delete(
    const std::shared_ptr<IProdutoDelete>& params) {
    return Run<TResponseProdutoDelete>(kProdutoDelete, params.get());
}

std::shared_ptr<IResponseUsuarioGet> TTalvenorUsuario::Get(const std::shared_ptr<IUsuarioGet>& params) {
    return Run<TResponseUsuarioGet>(kUsuarioGet, params.get());
}

std::shared_ptr<IResponseUsuarioRecuperarSenha> TTalvenorUsuario::RecuperarSenha(
    const std::shared_ptr<IUsuarioRecuperarSenha>& params) {
    return Run<TResponseUsuarioRecuperarSenha>(kUsuarioRecuperarSenha, params.get());
}

std::shared_ptr<IResponseTemplateUsuarioTipoGet> TTalvenorUsuario::Tipos() {
    // An empty parameter object on the stack, with the same lifetime limit as the delete tail.
    const TNoParams none;
    return Run<TResponseTemplateUsuarioTipoGet>(kUsuarioTipos, &none);
}

std::shared_ptr<IResponseEstoqueGet> TTalvenorEstoque::GetMovimento(
    const std::shared_ptr<IEstoqueGet>& params) {
    return Run<TResponseEstoqueGet>(kEstoqueMovimento, params.get());
}

std::shared_ptr<IResponseEstoqueGetManual> TTalvenorEstoque::GetMovimentoManual(
    const std::shared_ptr<IEstoqueManualGet>& params) {
    return Run<TResponseEstoqueGetManual>(kEstoqueManualGet, params.get());
}

std::shared_ptr<IResponseEstoquePostManual> TTalvenorEstoque::PostMovimentoManual(
    const std::shared_ptr<IEstoqueManualPost>& params) {
    return Run<TResponseEstoquePostManual>(kEstoqueManualPost, params.get());
}

std::shared_ptr<IResponseFormaPagamentoGet> TTalvenorFormaPagamento::Get(
    const std::shared_ptr<IFormaPagamentoGet>& params) {
    return Run<TResponseFormaPagamentoGet>(kFormaPagamentoGet, params.get());
}

std::shared_ptr<IResponseFinanceiroMovimentoBoletoGet> TFinanceiroMovimentoBoleto::Get(
    const std::shared_ptr<IFinanceiroMovimentoBoletoGet>& params) {
    return Run<TResponseFinanceiroMovimentoBoletoGet>(kBoletoGet, params.get());
}

std::shared_ptr<IResponseFinanceiroMovimentoBoletoPost> TFinanceiroMovimentoBoleto::Post(
    const std::shared_ptr<IFinanceiroMovimentoBoletoPost>& params) {
    return Run<TResponseFinanceiroMovimentoBoletoPost>(kBoletoPost, params.get());
}

std::shared_ptr<IResponseFinanceiroMovimentoBoletoDelete> TFinanceiroMovimentoBoleto::Delete(
    const std::shared_ptr<IFinanceiroMovimentoBoletoDelete>& params) {
    return Run<TResponseFinanceiroMovimentoBoletoDelete>(kBoletoDelete, params.get());
}

std::shared_ptr<IResponseFinanceiroContaGet> TTalvenorFinanceiroConta::Get(
    const std::shared_ptr<IFinanceiroContaGet>& params) {
    return Run<TResponseFinanceiroContaGet>(kFinanceiroContaGet, params.get());
}

std::shared_ptr<IResponsePushNotificationTokenGet> TTalvenorPushNotificationToken::Get(
    const std::shared_ptr<IPushNotificationTokenGet>& params) {
    return Run<TResponsePushNotificationTokenGet>(kPushGet, params.get());
}

std::shared_ptr<IResponsePushNotificationTokenPost> TTalvenorPushNotificationToken::Post(
    const std::shared_ptr<IPushNotificationTokenPost>& params) {
    return Run<TResponsePushNotificationTokenPost>(kPushPost, params.get());
}

std::shared_ptr<IResponsePushNotificationTokenDelete> TTalvenorPushNotificationToken::Delete(
    const std::shared_ptr<IPushNotificationTokenDelete>& params) {
    return Run<TResponsePushNotificationTokenDelete>(kPushDelete, params.get());
}

// Both sub-services get the same login as this service, and this object owns them through
// unique_ptr.
TTalvenorFinanceiroMovimento::TTalvenorFinanceiroMovimento(TTalvenorLogin* pAuth)
    : TTalvenorPai(pAuth),
      FPix(std::make_unique<TTalvenorFinanceiroMovimentoPix>(pAuth)),
      FBoleto(std::make_unique<TFinanceiroMovimentoBoleto>(pAuth)) {}

void TTalvenorFinanceiroMovimento::SetAmbiente(TTalvenorAmbiente value) {
    // The base is set first and then each sub-service, so all three share one environment after
    // every call.
    TTalvenorPai::SetAmbiente(value);
    FPix->SetAmbiente(value);
    FBoleto->SetAmbiente(value);
}

void TTalvenorFinanceiroMovimento::SetOnInternalError(TOnInternalError value) {
    // The same handler is forwarded to both sub-services, so their internal errors reach the one
    // callback.
    TTalvenorComponent::SetOnInternalError(value);
    FPix->SetOnInternalError(value);
    FBoleto->SetOnInternalError(value);
}

}  // namespace talvenor::api
