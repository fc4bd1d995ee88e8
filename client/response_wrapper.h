// The answer of a platform call as services hand it out: the HTTP answer as received plus its body
// read into the matching response model, `Obj`. The body is read whatever the HTTP status, so a
// refused request still tells its "status" and "mensagem".
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "client/communication.h"

namespace talvenor::api {

template <class Model>
class TResponseOf final : public IResponse {
  public:
    TResponseOf(std::optional<THttpResponse> response, std::string data)
        : response_(std::move(response)), data_(std::move(data)), obj_(Model::CreateWithJsonString(data_)) {}

    // Copies the status, headers and text of pResponse; no answer gives no wrapper.
    static std::shared_ptr<TResponseOf> New(const IResponsePtr& pResponse) {
        if (!pResponse) {
            return nullptr;
        }
        const THttpResponse* http = pResponse->GetResponse();
        return std::make_shared<TResponseOf>(http ? std::optional<THttpResponse>(*http) : std::nullopt,
                                             pResponse->GetResponseData());
    }

    const THttpResponse* GetResponse() const override { return response_ ? &*response_ : nullptr; }
    const std::string& GetResponseData() const override { return data_; }
    const Model& Obj() const { return obj_; }

  private:
    std::optional<THttpResponse> response_;
    std::string data_;
    Model obj_;
};

}  // namespace talvenor::api
