/*
 * Exposes the Pix operations of the financial-movement API: creating, reading and deleting an
 * instant charge, generating a payment receipt PDF, and a refund. Each method passes a fixed
 * operation descriptor and the caller's parameters to Run, typed by the response class to build.
 * The descriptors are constexpr values in an unnamed namespace, so their verbs and paths are fixed
 * at compile time and visible only in this file.
 */
#include "client/financeiro_movimento_pix.h"

namespace talvenor::api {

namespace {
// Create and read share one path and are told apart only by the verb.
constexpr TOperation kPost{TVerb::Post, "/api/v1/FinanceiroMovimento/PixInstantaneo", true, true, false,
                           true};
constexpr TOperation kGet{TVerb::Get, "/api/v1/FinanceiroMovimento/PixInstantaneo", true, false, true, true};
// Delete targets a different path from create and read.
constexpr TOperation kDelete{TVerb::Delete, "/api/v1/FinanceiroMovimento/Pix", true, false, true, true};
constexpr TOperation kComprovante{
    TVerb::Get, "/api/v1/FinanceiroMovimento/PixPagamentoGerarPDF", true, false, true, true};
// The refund is a POST to its own path.
constexpr TOperation kDevolver{TVerb::Post, "/api/v1/FinanceiroMovimento/EstornarPix", true, false, true,
                               true};
}  // namespace

std::shared_ptr<IResponseFinanceiroMovimentoPixInstantaneoPost> TTalvenorFinanceiroMovimentoPix::Post(
    const std::shared_ptr<IFinanceiroMovimentoPixInstantaneoPost>& params) {
    // params.get() passes a raw pointer while the caller's shared_ptr keeps the object alive for
    // the call. A null params reaches Run as nullptr.
    return Run<TResponseFinanceiroMovimentoPixInstantaneoPost>(kPost, params.get());
}

std::shared_ptr<IResponseFinanceiroMovimentoPixInstantaneoGet> TTalvenorFinanceiroMovimentoPix::Get(
    const std::shared_ptr<IFinanceiroMovimentoPixInstantaneoGet>& params) {
    return Run<TResponseFinanceiroMovimentoPixInstantaneoGet>(kGet, params.get());
}

std::shared_ptr<IResponseFinanceiroMovimentoPixInstantaneoDelete> TTalvenorFinanceiroMovimentoPix::Delete(
    const std::shared_ptr<IFinanceiroMovimentoPixInstantaneoDelete>& params) {
    return Run<TResponseFinanceiroMovimentoPixInstantaneoDelete>(kDelete, params.get());
}

std::shared_ptr<IResponsePixComprovantePagamentoPDF>
TTalvenorFinanceiroMovimentoPix::GetComprovantePagamentoPDF(
    const std::shared_ptr<IPixComprovantePagamentoPDF>& params) {
    return Run<TResponsePixComprovantePagamentoPDF>(kComprovante, params.get());
}

std::shared_ptr<IResponseFinanceiroMovimentoPixDevolver> TTalvenorFinanceiroMovimentoPix::Devolver(
    const std::shared_ptr<IPixDevolver>& params) {
    return Run<TResponseFinanceiroMovimentoPixDevolver>(kDevolver, params.get());
}

}  // namespace talvenor::api
