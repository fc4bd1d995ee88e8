// The only component that speaks HTTP: a small synchronous client over libcurl. Each call sends one
// request, waits for the answer and hands back status and body in a response object.
//
// One class serves three uses that differ only in failure reporting, header cleanup and download:
//   Firebase  - configuration database: every answer returned unchanged; curl failures throw.
//   Platform  - the payments platform: success is status 200; other statuses raise OnUnauthorized
//               (401 or "Unauthorized") and OnCommunicationError; the header queue and every custom
//               header are cleared after each request; curl failures throw.
//   Resource  - file downloads (QR image, PDF): success is a status starting with "20"; failures go
//               to the resource events and never throw; the result is then empty.
//
// An instance serves one request at a time (a mutex spans the whole request, header queue
// included) and keeps one curl handle, so consecutive requests reuse the connection. The Platform
// queue is kept per calling thread: the services queue their header and send on the same thread,
// so two tasks sharing the instance never send or clear each other's headers.
//
// Headers: with nothing queued, "Content-Type" and "Accept" (application/json) and Authorization
// (as stored) go out; with anything queued, only the queued lines. curl's own "Accept" and body
// content type are suppressed, except the multipart content type, which a form needs.
// Time-outs: TimeoutRequest bounds connecting; TimeoutResponse (and SendTimeOut while sending) is
// the longest wait without progress, checked about once a second, so a large download that keeps
// flowing is never cut; 0 or less means no limit. A new value applies from the next request.
// Defaults left to us: up to 5 redirects, never from https to http; no cookies; no compression;
// proxies from the usual environment variables; user agent "<product>/<version>". TLS never goes
// below 1.2 and peer and host are always verified; the CA bundle named by the endpoints'
// "ca_file" is trusted besides the system's store. Nothing is ever logged.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace quenbal::json {
class Value;
}

namespace talvenor::api {

// Status line and headers of an HTTP answer.
struct THttpResponse {
    long StatusCode = 0;
    std::string StatusText;  // reason phrase ("OK", "Unauthorized"); empty when the server sent none
    std::vector<std::pair<std::string, std::string>> Headers;
};

class IResponse {
  public:
    virtual ~IResponse() = default;
    // Null when the answer did not come over HTTP (a login answered from the local cache).
    virtual const THttpResponse* GetResponse() const = 0;
    // The body as text; for DownloadFile, the path of the file written.
    virtual const std::string& GetResponseData() const = 0;
};
using IResponsePtr = std::shared_ptr<IResponse>;

class TResponse : public IResponse {
  public:
    TResponse(std::optional<THttpResponse> response, std::string data)
        : response_(std::move(response)), data_(std::move(data)) {}
    static IResponsePtr New(std::optional<THttpResponse> pResponse, std::string pResponseData) {
        return std::make_shared<TResponse>(std::move(pResponse), std::move(pResponseData));
    }
    const THttpResponse* GetResponse() const override { return response_ ? &*response_ : nullptr; }
    const std::string& GetResponseData() const override { return data_; }

  private:
    std::optional<THttpResponse> response_;
    std::string data_;
};

// A failure of the HTTP client itself: no network, name resolution, refused connection, TLS
// failure, time-out, or a download file that cannot be written. Thrown by the Firebase and
// Platform uses; caught inside the Resource use.
class TransportError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Protocol set, bits 0 to 5. Whatever the set names, nothing below TLS 1.2 is ever negotiated and
// certificates are always verified: a set naming SSL 3.0 or older TLS means "TLS 1.2 or newer".
enum TSecureProtocol : unsigned {
    SSL2 = 1u << 0,
    SSL3 = 1u << 1,
    TLS1 = 1u << 2,
    TLS11 = 1u << 3,
    TLS12 = 1u << 4,
    TLS13 = 1u << 5,
};
using TSecureProtocols = unsigned;

enum class TApiVariant { Firebase, Platform, Resource };

// Platform events.
using TOnCommunicationError =
    std::function<void(IResponsePtr Response, int StatusCode, const std::string& StatusMessage)>;
using TOnUnauthorized = std::function<void()>;
// Resource events.
using TOnResourceInternalError = std::function<void(const std::string& error)>;
using TOnResourceCommunicationError =
    std::function<void(int statusCode, const std::string& statusText, const std::string& error)>;

// Bodies that are not JSON objects.
struct TextBody {  // sent unchanged (a text stream)
    std::string text;
};
struct StreamBody {  // bytes of an in-memory stream, sent as the multipart part "files"
    std::string bytes;
};

class IApi {
  public:
    virtual ~IApi() = default;
    // Queues "name=value" for the next request when both are non-empty. A CR, LF or NUL in either
    // throws std::invalid_argument: it would smuggle further headers into the request.
    virtual std::shared_ptr<IApi> HeaderCustom(const std::string& pColumn, const std::string& pValue) = 0;
    virtual IResponsePtr Put(const std::string& pCurl, const quenbal::json::Value* pParam) = 0;
    virtual IResponsePtr Put(const std::string& pCurl, const TextBody* pParam) = 0;
    virtual IResponsePtr Delete(const std::string& pCurl) = 0;
    virtual IResponsePtr Post(const std::string& pCurl, const quenbal::json::Value* pParam) = 0;
    // A list of strings: joined with nothing between them, CR LF pairs removed.
    virtual IResponsePtr Post(const std::string& pCurl, const std::vector<std::string>* pParam) = 0;
    virtual IResponsePtr Post(const std::string& pCurl, const TextBody* pParam) = 0;
    // Multipart with one part "files"; nothing is sent (empty result) without a stream.
    virtual IResponsePtr Post(const std::string& pCurl, const StreamBody* pParam,
                              const std::string& pFileName) = 0;
    // Multipart with "main"="true" and the file part "file"; nothing is sent when the file is missing.
    virtual IResponsePtr PostFile(const std::string& pCurl, const std::filesystem::path& pParamFilePath) = 0;
    virtual IResponsePtr Patch(const std::string& pCurl, const TextBody* pParam) = 0;
    virtual IResponsePtr Patch(const std::string& pCurl, const quenbal::json::Value* pParam) = 0;
    // Folders created, an existing file replaced; the result's data is pSaveFile. Platform and
    // Resource write the body as it comes (an error page too) and leave an empty file when the
    // transfer breaks; Firebase writes the file only for a non-empty answer.
    virtual IResponsePtr DownloadFile(const std::string& pCurl, const std::filesystem::path& pSaveFile) = 0;
    virtual IResponsePtr Get(const std::string& pCurl) = 0;
    virtual std::shared_ptr<IApi> SetSecureProtocols(TSecureProtocols Value) = 0;
    virtual std::shared_ptr<IApi> SetCommunicationError(TOnCommunicationError value) = 0;
};
using IApiPtr = std::shared_ptr<IApi>;

class TApi : public IApi, public std::enable_shared_from_this<TApi> {
  public:
    TApi(TApiVariant variant, std::string pAuthorization, int pRequestTimeOut, int pResponseTimeout);
    ~TApi() override;
    TApi(const TApi&) = delete;
    TApi& operator=(const TApi&) = delete;

    // Use New: HeaderCustom and the other chaining calls hand out shared_from_this().
    static std::shared_ptr<TApi> New(TApiVariant variant, std::string pAuthorization, int pRequestTimeOut,
                                     int pResponseTimeout);

    // IApi
    std::shared_ptr<IApi> HeaderCustom(const std::string& pColumn, const std::string& pValue) override;
    IResponsePtr Put(const std::string& pCurl, const quenbal::json::Value* pParam) override;
    IResponsePtr Put(const std::string& pCurl, const TextBody* pParam) override;
    IResponsePtr Delete(const std::string& pCurl) override;
    IResponsePtr Post(const std::string& pCurl, const quenbal::json::Value* pParam) override;
    IResponsePtr Post(const std::string& pCurl, const std::vector<std::string>* pParam) override;
    IResponsePtr Post(const std::string& pCurl, const TextBody* pParam) override;
    IResponsePtr Post(const std::string& pCurl, const StreamBody* pParam,
                      const std::string& pFileName) override;
    IResponsePtr PostFile(const std::string& pCurl, const std::filesystem::path& pParamFilePath) override;
    IResponsePtr Patch(const std::string& pCurl, const TextBody* pParam) override;
    IResponsePtr Patch(const std::string& pCurl, const quenbal::json::Value* pParam) override;
    IResponsePtr DownloadFile(const std::string& pCurl, const std::filesystem::path& pSaveFile) override;
    IResponsePtr Get(const std::string& pCurl) override;
    std::shared_ptr<IApi> SetSecureProtocols(TSecureProtocols Value) override;
    std::shared_ptr<IApi> SetCommunicationError(TOnCommunicationError value) override;

    // The platform's services queue their headers with this (no result).
    void HeaderCustomAdd(const std::string& pColumn, const std::string& pValue);
    void SetOnCommunicationError(TOnCommunicationError value);
    void SetOnUnauthorized(TOnUnauthorized value);
    void SetOnResourceInternalError(TOnResourceInternalError value);
    void SetOnResourceCommunicationError(TOnResourceCommunicationError value);

    TApiVariant Variant() const { return variant_; }
    std::string Authorization() const;
    void SetAuthorization(std::string value);
    int TimeoutRequest() const;
    void SetTimeoutRequest(int milliseconds);
    int TimeoutResponse() const;
    void SetTimeoutResponse(int milliseconds);
    // Starts equal to the response time-out.
    int SendTimeOut() const;
    void SetSendTimeOut(int milliseconds);
    // The lines the caller's next request would send ("name=value"); for Platform, the calling
    // thread's own.
    std::vector<std::string> Header() const;

  private:
    struct Impl;
    TApiVariant variant_;
    std::unique_ptr<Impl> impl_;
};

}  // namespace talvenor::api
