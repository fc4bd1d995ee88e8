// The instant PIX charge service: create, read (one or a page), cancel, payment receipt, refund.
#pragma once

#include "client/parent.h"
#include "client/pix_params.h"
#include "client/responses.h"

namespace talvenor::api {

class TTalvenorFinanceiroMovimentoPix : public TTalvenorPai {
  public:
    using TTalvenorPai::TTalvenorPai;

    // Sends the Bearer header even without a token (the platform answers 401 then).
    std::shared_ptr<IResponseFinanceiroMovimentoPixInstantaneoPost> Post(
        const std::shared_ptr<IFinanceiroMovimentoPixInstantaneoPost>& params);
    std::shared_ptr<IResponseFinanceiroMovimentoPixInstantaneoGet> Get(
        const std::shared_ptr<IFinanceiroMovimentoPixInstantaneoGet>& params);
    std::shared_ptr<IResponseFinanceiroMovimentoPixInstantaneoDelete> Delete(
        const std::shared_ptr<IFinanceiroMovimentoPixInstantaneoDelete>& params);
    std::shared_ptr<IResponsePixComprovantePagamentoPDF> GetComprovantePagamentoPDF(
        const std::shared_ptr<IPixComprovantePagamentoPDF>& params);
    std::shared_ptr<IResponseFinanceiroMovimentoPixDevolver> Devolver(
        const std::shared_ptr<IPixDevolver>& params);
};

}  // namespace talvenor::api
