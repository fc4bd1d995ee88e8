// The base of every platform service and the one mechanism all their operations run through.
// An operation is data: verb, path, whether the parameters' URL tail and body are sent, whether
// the token is checked first and whether the Bearer header goes out.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "client/classes.h"
#include "client/communication.h"
#include "client/login.h"
#include "client/payload.h"
#include "client/response_wrapper.h"

namespace talvenor::api {

enum class TVerb { Get, Post, Put, Delete };

struct TOperation {
    TVerb verb;
    const char* path;
    bool tail;    // append the parameters' toParams
    bool body;    // send the parameters' toJson
    bool check;   // refuse without a token, sending nothing
    bool bearer;  // queue "Authorization: Bearer <token>"
};

// Parameters of operations that take none.
class TNoParams : public IPayload {
  public:
    std::string toParams() const override { return {}; }
};

inline constexpr const char* kMensagemAutenticar =
    "Para utilizar este recurso você precisa estar autenticado na API.";

class TTalvenorPai : public TTalvenorComponent {
  public:
    explicit TTalvenorPai(TTalvenorLogin* pAuth);

    TTalvenorLogin* Auth() const { return FAuth; }
    TTalvenorAmbiente Ambiente() const;
    virtual void SetAmbiente(TTalvenorAmbiente value);

  protected:
    // Runs an operation and wraps the answer; nothing when the parameters are missing, the token
    // check refuses, or the request failed before an answer came (reported to OnInternalError).
    template <class TWrapper>
    std::shared_ptr<TWrapper> Run(const TOperation& op, const IPayload* params) {
        const IResponsePtr response = Send(op, params);
        if (!response) {
            return nullptr;
        }
        try {
            return TWrapper::New(response);
        } catch (const std::exception& e) {
            ReportError(e.what());
            return nullptr;
        }
    }

    // Token check, URL, header and the transport call; never throws.
    IResponsePtr Send(const TOperation& op, const IPayload* params);
    // The URL of an operation with a tail of its own (the company update).
    IResponsePtr SendTo(const TOperation& op, const std::string& url, const IPayload* params);
    bool TokenMissing() const;

  private:
    // The transport call alone: body, Bearer header, verb.
    IResponsePtr Transmit(const TOperation& op, const std::string& url, const IPayload* params);

  protected:
  private:
    TTalvenorLogin* FAuth;
    std::shared_ptr<TApi> FApi;
    mutable std::mutex FMutex;
    TTalvenorAmbiente FAmbiente = TTalvenorAmbiente::amProducao;
};

}  // namespace talvenor::api
