#include "client/communication.h"

#include <curl/curl.h>
#include <openssl/err.h>
#include <openssl/ssl.h>

#include <chrono>
#include <fstream>
#include <system_error>
#include <thread>

#include "client/functions.h"
#include "client/mime.h"
#include "common/device.h"
#include "common/endpoints.h"
#include "common/json.h"
#include "common/json_helpers.h"
#include "common/text.h"

namespace talvenor::api {

namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr long kMaxRedirects = 5;

void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

const std::string& UserAgent() {
    static const std::string agent = [] {
        const quenbal::TEXEVersionData version = quenbal::GetExeVersionData();
        return version.ProductName + "/" + version.FileVersion;
    }();
    return agent;
}

struct CurlDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
using CurlPtr = std::unique_ptr<CURL, CurlDeleter>;
struct SlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using SlistPtr = std::unique_ptr<curl_slist, SlistDeleter>;
struct MimeDeleter {
    void operator()(curl_mime* mime) const { curl_mime_free(mime); }
};
using MimePtr = std::unique_ptr<curl_mime, MimeDeleter>;

CurlPtr NewHandle() {
    GlobalInit();
    CurlPtr curl(curl_easy_init());
    if (!curl) {
        throw TransportError("Cannot create the HTTP client");
    }
    return curl;
}

// One part of a multipart form: bytes in memory or the content of a file.
struct Part {
    std::string name;
    std::string data;
    std::filesystem::path file;  // non-empty: the part's bytes are read from this file
    std::string fileName;
    std::string type;
};

struct Request {
    std::string method;  // GET, POST, PUT, PATCH or DELETE
    std::string url;
    std::optional<std::string> body;  // no value: no body
    std::vector<Part> parts;          // non-empty: a multipart form instead of `body`
    std::filesystem::path saveTo;     // non-empty: a download into this file
    // Resource use: the third argument of the communication event is the answer's body.
    bool bodyInResourceError = false;
};

// What a request reads of the instance, copied once at its start.
struct Settings {
    std::vector<std::string> queued;
    std::string authorization;
    int timeoutRequest = 0;
    int timeoutResponse = 0;
    int sendTimeout = 0;
    TSecureProtocols protocols = 0;
    std::string caFile;
};

// State shared with curl's callbacks during one transfer.
struct Transfer {
    THttpResponse http;
    std::string body;
    std::ofstream* file = nullptr;  // set: the body goes into the file instead of `body`
    bool connected = false;
    SteadyClock::time_point lastActivity = SteadyClock::now();
    curl_off_t lastDown = -1;
    curl_off_t lastUp = -1;
    std::chrono::milliseconds responseTimeout{0};
    std::chrono::milliseconds sendTimeout{0};
    bool timedOut = false;
    bool timedOutSending = false;
};

size_t OnHeader(char* buffer, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const size_t length = size * count;
    transfer->lastActivity = SteadyClock::now();
    const std::string_view line = quenbal::TrimRight(std::string_view(buffer, length));
    if (line.starts_with("HTTP/")) {
        // A new status line (after a redirect or an interim answer) starts a new header set.
        // "HTTP/1.1 403 Unauthorized"; HTTP/2 has no reason phrase.
        transfer->http = THttpResponse{};
        const std::size_t codeStart = line.find(' ');
        const std::size_t reasonStart =
            codeStart == std::string_view::npos ? codeStart : line.find(' ', codeStart + 1);
        if (reasonStart != std::string_view::npos) {
            transfer->http.StatusText = std::string(quenbal::Trim(line.substr(reasonStart + 1)));
        }
    } else if (const std::size_t colon = line.find(':'); colon != std::string_view::npos && colon > 0) {
        transfer->http.Headers.emplace_back(std::string(quenbal::Trim(line.substr(0, colon))),
                                            std::string(quenbal::Trim(line.substr(colon + 1))));
    }
    return length;
}

size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const size_t length = size * count;
    transfer->lastActivity = SteadyClock::now();
    if (transfer->file) {
        transfer->file->write(data, static_cast<std::streamsize>(length));
        return *transfer->file ? length : 0;  // 0 makes curl fail with a write error
    }
    transfer->body.append(data, length);
    return length;
}

#if LIBCURL_VERSION_NUM >= 0x075000
int OnConnected(void* user, char*, char*, int, int) {
    auto* transfer = static_cast<Transfer*>(user);
    transfer->connected = true;
    transfer->lastActivity = SteadyClock::now();
    return CURL_PREREQFUNC_OK;
}
#endif

// The response and send time-outs are the longest waits without progress, not limits on the whole
// transfer: a large download that keeps flowing is never cut.
int OnProgress(void* user, curl_off_t, curl_off_t downloaded, curl_off_t uploadTotal, curl_off_t uploaded) {
    auto* transfer = static_cast<Transfer*>(user);
    const auto now = SteadyClock::now();
    if (downloaded != transfer->lastDown || uploaded != transfer->lastUp) {
        transfer->lastDown = downloaded;
        transfer->lastUp = uploaded;
        transfer->lastActivity = now;
        return 0;
    }
    if (!transfer->connected) {
        return 0;  // the connection time-out covers this phase
    }
    const bool sending = uploadTotal > 0 && uploaded < uploadTotal;
    const auto limit = sending ? transfer->sendTimeout : transfer->responseTimeout;
    if (limit.count() > 0 && now - transfer->lastActivity > limit) {
        transfer->timedOut = true;
        transfer->timedOutSending = sending;
        return 1;
    }
    return 0;
}

// Trusts the configured CA bundle in addition to the store curl has already loaded.
CURLcode OnSslContext(CURL*, void* sslContext, void* user) {
    const auto* caFile = static_cast<const std::string*>(user);
    if (SSL_CTX_load_verify_locations(static_cast<SSL_CTX*>(sslContext), caFile->c_str(), nullptr) != 1) {
        // An unreadable extra bundle takes nothing away: the system's store still applies.
        ERR_clear_error();
    }
    return CURLE_OK;
}

// Nothing below TLS 1.2, whatever the set names; a set of TLS 1.3 alone raises the floor.
long SslVersionFloor(TSecureProtocols protocols) {
    constexpr TSecureProtocols older = SSL2 | SSL3 | TLS1 | TLS11 | TLS12;
    if ((protocols & TLS13) != 0 && (protocols & older) == 0) {
        return CURL_SSLVERSION_TLSv1_3;
    }
    return CURL_SSLVERSION_TLSv1_2;
}

void Append(SlistPtr& list, const std::string& line) {
    curl_slist* grown = curl_slist_append(list.get(), line.c_str());
    if (!grown) {
        throw TransportError("Out of memory while building the request headers");
    }
    (void)list.release();
    list.reset(grown);
}

// The header lines of a request: the queued ones, or the defaults when nothing is queued. curl's own
// "Content-Type" (for bodies) and "Accept" are suppressed unless the lines name them, so the server
// sees only what the transport chose; a multipart form keeps curl's content type with its boundary.
SlistPtr BuildHeaders(const Settings& settings, bool multipart, bool authorizationOnly) {
    SlistPtr list;
    bool contentType = false;
    bool accept = false;
    const auto add = [&](std::string_view name, std::string_view value) {
        if (quenbal::EqualsIgnoreCaseAscii(name, "Content-Type")) {
            if (multipart) {
                return;
            }
            contentType = true;
        }
        accept = accept || quenbal::EqualsIgnoreCaseAscii(name, "Accept");
        std::string line;
        line.reserve(name.size() + 2 + value.size());
        line.append(name).append(": ").append(value);
        Append(list, line);
    };
    if (settings.queued.empty()) {
        if (!authorizationOnly) {
            add("Content-Type", "application/json");
            add("Accept", "application/json");
        }
        if (!settings.authorization.empty()) {
            add("Authorization", settings.authorization);
        }
    } else {
        for (const std::string& line : settings.queued) {
            const std::size_t equals = line.find('=');
            add(std::string_view(line).substr(0, equals), std::string_view(line).substr(equals + 1));
        }
    }
    if (!contentType && !multipart) {
        Append(list, "Content-Type:");
    }
    if (!accept) {
        Append(list, "Accept:");
    }
    // No "Expect: 100-continue" round trip before larger bodies.
    Append(list, "Expect:");
    return list;
}

template <typename T>
void SetOption(CURL* curl, CURLoption option, T value) {
    const CURLcode rc = curl_easy_setopt(curl, option, value);
    if (rc != CURLE_OK) {
        throw TransportError(std::string("HTTP client option refused: ") + curl_easy_strerror(rc));
    }
}

MimePtr BuildForm(CURL* curl, const std::vector<Part>& parts) {
    MimePtr form(curl_mime_init(curl));
    if (!form) {
        throw TransportError("Out of memory while building the form");
    }
    for (const Part& part : parts) {
        curl_mimepart* piece = curl_mime_addpart(form.get());
        CURLcode rc = piece ? curl_mime_name(piece, part.name.c_str()) : CURLE_OUT_OF_MEMORY;
        if (rc == CURLE_OK) {
            rc = part.file.empty() ? curl_mime_data(piece, part.data.data(), part.data.size())
                                   : curl_mime_filedata(piece, part.file.string().c_str());
        }
        if (rc == CURLE_OK && !part.fileName.empty()) {
            rc = curl_mime_filename(piece, part.fileName.c_str());
        }
        if (rc == CURLE_OK && !part.type.empty()) {
            rc = curl_mime_type(piece, part.type.c_str());
        }
        if (rc != CURLE_OK) {
            throw TransportError(std::string("Cannot build the form: ") + curl_easy_strerror(rc));
        }
    }
    return form;
}

// Runs one request on `curl` and fills `transfer`. Throws TransportError when no answer came.
void Perform(CURL* curl, const Request& request, const Settings& settings, bool authorizationOnly,
             Transfer& transfer) {
    curl_easy_reset(curl);  // keeps the live connections, so the next request reuses them
    // Nothing set here may outlive this call inside the handle.
    struct ResetOnExit {
        CURL* curl;
        ~ResetOnExit() { curl_easy_reset(curl); }
    } resetOnExit{curl};

    char errors[CURL_ERROR_SIZE] = {};
    transfer.responseTimeout = std::chrono::milliseconds(std::max(settings.timeoutResponse, 0));
    transfer.sendTimeout = std::chrono::milliseconds(std::max(settings.sendTimeout, 0));

    SetOption(curl, CURLOPT_ERRORBUFFER, errors);
    const std::string url = UrlSafe(request.url);
    SetOption(curl, CURLOPT_URL, url.c_str());
    SetOption(curl, CURLOPT_NOSIGNAL, 1L);
    SetOption(curl, CURLOPT_USERAGENT, UserAgent().c_str());
    const bool secure = quenbal::ToLowerAscii(request.url.substr(0, 8)) == "https://";
#if LIBCURL_VERSION_NUM >= 0x075500
    SetOption(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // A redirect never leaves TLS once the request started on it.
    SetOption(curl, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
#else
    SetOption(curl, CURLOPT_PROTOCOLS, static_cast<long>(CURLPROTO_HTTP | CURLPROTO_HTTPS));
    SetOption(curl, CURLOPT_REDIR_PROTOCOLS,
              static_cast<long>(secure ? CURLPROTO_HTTPS : (CURLPROTO_HTTP | CURLPROTO_HTTPS)));
#endif
    SetOption(curl, CURLOPT_FOLLOWLOCATION, 1L);
    SetOption(curl, CURLOPT_MAXREDIRS, kMaxRedirects);
    if (settings.timeoutRequest > 0) {
        SetOption(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(settings.timeoutRequest));
    }

    SetOption(curl, CURLOPT_NOPROGRESS, 0L);
    SetOption(curl, CURLOPT_XFERINFOFUNCTION, &OnProgress);
    SetOption(curl, CURLOPT_XFERINFODATA, &transfer);
#if LIBCURL_VERSION_NUM >= 0x075000
    SetOption(curl, CURLOPT_PREREQFUNCTION, &OnConnected);
    SetOption(curl, CURLOPT_PREREQDATA, &transfer);
#else
    transfer.connected = true;
#endif
    SetOption(curl, CURLOPT_HEADERFUNCTION, &OnHeader);
    SetOption(curl, CURLOPT_HEADERDATA, &transfer);
    SetOption(curl, CURLOPT_WRITEFUNCTION, &OnBody);
    SetOption(curl, CURLOPT_WRITEDATA, &transfer);

    SetOption(curl, CURLOPT_SSLVERSION, SslVersionFloor(settings.protocols));
    SetOption(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    SetOption(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!settings.caFile.empty()) {
#if LIBCURL_VERSION_NUM >= 0x075700
        // A fresh store per connection, so the extra certificates never leak into a shared cache.
        curl_easy_setopt(curl, CURLOPT_CA_CACHE_TIMEOUT, 0L);
#endif
        if (curl_easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, &OnSslContext) == CURLE_OK) {
            SetOption(curl, CURLOPT_SSL_CTX_DATA, &settings.caFile);
        } else {
            // A TLS back end without that hook: the bundle becomes the trust store.
            SetOption(curl, CURLOPT_CAINFO, settings.caFile.c_str());
        }
    }

    const bool multipart = !request.parts.empty();
    const SlistPtr headers = BuildHeaders(settings, multipart, authorizationOnly);
    SetOption(curl, CURLOPT_HTTPHEADER, headers.get());

    // libcurl sends a request again, on a new connection, when a reused one turns out dead before
    // any answer. That is harmless for a read but would register a second charge: requests that
    // are not idempotent always take a fresh connection, so nothing resends them.
    if (request.method == "POST" || request.method == "PATCH") {
        SetOption(curl, CURLOPT_FRESH_CONNECT, 1L);
    }

    MimePtr form;
    if (request.method == "GET") {
        SetOption(curl, CURLOPT_HTTPGET, 1L);
    } else if (multipart) {
        form = BuildForm(curl, request.parts);
        SetOption(curl, CURLOPT_MIMEPOST, form.get());
    } else if (request.method != "DELETE") {
        // No body still goes as a request with an empty body (Content-Length: 0).
        static const char kNoBody[] = "";
        SetOption(curl, CURLOPT_POSTFIELDSIZE_LARGE,
                  static_cast<curl_off_t>(request.body ? request.body->size() : 0));
        SetOption(curl, CURLOPT_POSTFIELDS, request.body ? request.body->data() : kNoBody);
    }
    if (request.method != "GET" && request.method != "POST") {
        SetOption(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }

    const CURLcode rc = curl_easy_perform(curl);
    if (rc != CURLE_OK) {
        if (transfer.timedOut) {
            const auto limit = transfer.timedOutSending ? transfer.sendTimeout : transfer.responseTimeout;
            throw TransportError(std::string(transfer.timedOutSending ? "Send" : "Response") +
                                 " time-out: no progress for " + std::to_string(limit.count()) + " ms");
        }
        throw TransportError(errors[0] != '\0' ? std::string(errors) : std::string(curl_easy_strerror(rc)));
    }
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    transfer.http.StatusCode = status;
}

std::string Join(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += "\r\n";
    }
    // The lines travel joined with nothing between them; CR LF inside a line goes as well.
    return quenbal::ReplaceAll(std::move(text), "\r\n", "");
}

bool ForbiddenInHeader(std::string_view text) {
    return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

}  // namespace

struct TApi::Impl {
    struct Queued {
        std::string line;
        std::thread::id owner;
    };

    explicit Impl(TApiVariant v) : variant(v), curl(NewHandle()) {}

    const TApiVariant variant;
    std::mutex requestMutex;  // one request at a time; guards `curl`
    CurlPtr curl;

    mutable std::mutex stateMutex;  // guards everything below
    std::string authorization;
    int timeoutRequest = 0;
    int timeoutResponse = 0;
    int sendTimeout = 0;
    TSecureProtocols protocols = 0;
    std::vector<Queued> header;
    TOnCommunicationError onCommunicationError;
    TOnUnauthorized onUnauthorized;
    TOnResourceInternalError onResourceInternalError;
    TOnResourceCommunicationError onResourceCommunicationError;

    // Properties are read and written under the state lock.
    template <typename T>
    T Load(const T& field) const {
        std::lock_guard lock(stateMutex);
        return field;
    }
    template <typename T>
    void Store(T& field, T value) {
        std::lock_guard lock(stateMutex);
        field = std::move(value);
    }

    // The platform's queue is per calling thread: a service queues its header and sends its
    // request on the same thread, and a request of another thread neither sees nor clears it.
    bool Visible(const Queued& queued) const {
        return variant != TApiVariant::Platform || queued.owner == std::this_thread::get_id();
    }

    Settings Snapshot() const {
        Settings settings;
        settings.caFile = quenbal::CurrentEndpoints().caFile;
        std::lock_guard lock(stateMutex);
        for (const Queued& queued : header) {
            if (Visible(queued)) {
                settings.queued.push_back(queued.line);
            }
        }
        settings.authorization = authorization;
        settings.timeoutRequest = timeoutRequest;
        settings.timeoutResponse = timeoutResponse;
        settings.sendTimeout = sendTimeout;
        settings.protocols = protocols;
        return settings;
    }

    void DropOwnQueue() {
        std::lock_guard lock(stateMutex);
        std::erase_if(header, [this](const Queued& queued) { return Visible(queued); });
    }

    IResponsePtr Execute(const Request& request) {
        if (variant != TApiVariant::Resource) {
            return Run(request);
        }
        try {
            return Run(request);
        } catch (const std::exception& error) {
            ReportInternalError(error.what());
        } catch (...) {
            ReportInternalError("Unknown failure");
        }
        return nullptr;
    }

    IResponsePtr Run(const Request& request) {
        // The platform's queue goes after every request, answered or not, after its events.
        struct ClearQueue {
            Impl& impl;
            ~ClearQueue() {
                if (impl.variant == TApiVariant::Platform) {
                    impl.DropOwnQueue();
                }
            }
        } clearQueue{*this};

        Transfer transfer;
        {
            std::lock_guard lock(requestMutex);
            const Settings settings = Snapshot();
            if (request.saveTo.empty()) {
                Perform(curl.get(), request, settings, false, transfer);
            } else if (variant == TApiVariant::Firebase) {
                DownloadInMemory(request, settings, transfer);
            } else {
                DownloadIntoFile(request, settings, transfer);
            }
        }
        std::string data = request.saveTo.empty() ? std::move(transfer.body) : request.saveTo.string();
        IResponsePtr response = TResponse::New(transfer.http, std::move(data));
        ReportStatus(request, response, transfer.http);
        return response;
    }

    static void PrepareFolder(const std::filesystem::path& file) {
        std::error_code error;
        if (file.has_parent_path()) {
            std::filesystem::create_directories(file.parent_path(), error);
        }
        if (!error) {
            std::filesystem::remove(file, error);
        }
        if (error) {
            throw TransportError("Cannot prepare " + file.string() + ": " + error.message());
        }
    }

    // The body goes straight into the file, created empty first; an error page ends up there too.
    void DownloadIntoFile(const Request& request, const Settings& settings, Transfer& transfer) {
        PrepareFolder(request.saveTo);
        std::ofstream file(request.saveTo, std::ios::binary | std::ios::trunc);
        if (!file) {
            throw TransportError("Cannot create " + request.saveTo.string());
        }
        transfer.file = &file;
        try {
            Perform(curl.get(), request, settings, false, transfer);
        } catch (...) {
            // A broken transfer leaves an empty file rather than a truncated one that looks whole.
            file.close();
            std::ofstream(request.saveTo, std::ios::binary | std::ios::trunc);
            throw;
        }
        file.close();
        if (!file) {
            throw TransportError("Cannot write " + request.saveTo.string());
        }
    }

    // A client of its own for this call, only the Authorization and queued headers, and a file
    // written only when the answer has a body.
    static void DownloadInMemory(const Request& request, const Settings& settings, Transfer& transfer) {
        PrepareFolder(request.saveTo);
        CurlPtr separate = NewHandle();
        Perform(separate.get(), request, settings, true, transfer);
        if (!transfer.body.empty()) {
            try {
                quenbal::WriteBinaryFile(request.saveTo, transfer.body);
            } catch (const std::exception& error) {
                throw TransportError(error.what());
            }
        }
    }

    void ReportStatus(const Request& request, const IResponsePtr& response, const THttpResponse& http) {
        const int code = static_cast<int>(http.StatusCode);
        if (variant == TApiVariant::Platform && code != 200) {
            const TOnUnauthorized unauthorized = Load(onUnauthorized);
            const TOnCommunicationError communication = Load(onCommunicationError);
            if ((code == 401 || http.StatusText == "Unauthorized") && unauthorized) {
                unauthorized();
            }
            if (communication) {
                communication(response, code, http.StatusText);
            }
        } else if (variant == TApiVariant::Resource && !std::to_string(code).starts_with("20")) {
            const TOnResourceCommunicationError communication = Load(onResourceCommunicationError);
            if (communication) {
                communication(
                    code, http.StatusText,
                    request.bodyInResourceError ? response->GetResponseData() : "Endpoint: " + request.url);
            }
        }
    }

    void ReportInternalError(const std::string& message) {
        const TOnResourceInternalError internal = Load(onResourceInternalError);
        if (internal) {
            internal(message);
        }
    }
};

TApi::TApi(TApiVariant variant, std::string pAuthorization, int pRequestTimeOut, int pResponseTimeout)
    : variant_(variant), impl_(std::make_unique<Impl>(variant)) {
    impl_->authorization = std::move(pAuthorization);
    impl_->timeoutRequest = pRequestTimeOut;
    impl_->timeoutResponse = pResponseTimeout;
    impl_->sendTimeout = pResponseTimeout;
}

TApi::~TApi() = default;

std::shared_ptr<TApi> TApi::New(TApiVariant variant, std::string pAuthorization, int pRequestTimeOut,
                                int pResponseTimeout) {
    return std::make_shared<TApi>(variant, std::move(pAuthorization), pRequestTimeOut, pResponseTimeout);
}

std::shared_ptr<IApi> TApi::HeaderCustom(const std::string& pColumn, const std::string& pValue) {
    HeaderCustomAdd(pColumn, pValue);
    return shared_from_this();
}

void TApi::HeaderCustomAdd(const std::string& pColumn, const std::string& pValue) {
    if (pColumn.empty() || pValue.empty()) {
        return;
    }
    // A line break would smuggle further headers into the request. The value is not quoted in the
    // message: it is often a token.
    if (ForbiddenInHeader(pColumn) || ForbiddenInHeader(pValue)) {
        throw std::invalid_argument("A header name or value holds a line break or a NUL character");
    }
    std::lock_guard lock(impl_->stateMutex);
    impl_->header.push_back({pColumn + "=" + pValue, std::this_thread::get_id()});
}

IResponsePtr TApi::Get(const std::string& pCurl) {
    return impl_->Execute({.method = "GET", .url = pCurl});
}

IResponsePtr TApi::Delete(const std::string& pCurl) {
    return impl_->Execute({.method = "DELETE", .url = pCurl});
}

namespace {

std::optional<std::string> JsonBody(const quenbal::json::Value* value) {
    if (!value) {
        return std::nullopt;
    }
    return quenbal::json::WriteCompact(*value, quenbal::json::Escaping::Ascii);
}

std::optional<std::string> TextBodyOf(const TextBody* body) {
    return body ? std::optional<std::string>(body->text) : std::nullopt;
}

}  // namespace

IResponsePtr TApi::Put(const std::string& pCurl, const quenbal::json::Value* pParam) {
    return impl_->Execute({.method = "PUT", .url = pCurl, .body = JsonBody(pParam)});
}

IResponsePtr TApi::Put(const std::string& pCurl, const TextBody* pParam) {
    return impl_->Execute({.method = "PUT", .url = pCurl, .body = TextBodyOf(pParam)});
}

IResponsePtr TApi::Post(const std::string& pCurl, const quenbal::json::Value* pParam) {
    return impl_->Execute(
        {.method = "POST", .url = pCurl, .body = JsonBody(pParam), .bodyInResourceError = true});
}

IResponsePtr TApi::Post(const std::string& pCurl, const std::vector<std::string>* pParam) {
    return impl_->Execute({.method = "POST",
                           .url = pCurl,
                           .body = pParam ? std::optional<std::string>(Join(*pParam)) : std::nullopt,
                           .bodyInResourceError = true});
}

IResponsePtr TApi::Post(const std::string& pCurl, const TextBody* pParam) {
    return impl_->Execute(
        {.method = "POST", .url = pCurl, .body = TextBodyOf(pParam), .bodyInResourceError = true});
}

IResponsePtr TApi::Post(const std::string& pCurl, const StreamBody* pParam, const std::string& pFileName) {
    if (!pParam) {
        return nullptr;
    }
    Part files{.name = "files",
               .data = pParam->bytes,
               .fileName = pFileName,
               .type = MimeTypeFromFileName(pFileName)};
    return impl_->Execute({.method = "POST", .url = pCurl, .parts = {std::move(files)}});
}

IResponsePtr TApi::PostFile(const std::string& pCurl, const std::filesystem::path& pParamFilePath) {
    std::error_code error;
    if (pParamFilePath.empty() || !std::filesystem::is_regular_file(pParamFilePath, error)) {
        return nullptr;
    }
    const std::string name = pParamFilePath.filename().string();
    Part main{.name = "main", .data = "true"};
    Part file{.name = "file", .file = pParamFilePath, .fileName = name, .type = MimeTypeFromFileName(name)};
    return impl_->Execute({.method = "POST", .url = pCurl, .parts = {std::move(main), std::move(file)}});
}

IResponsePtr TApi::Patch(const std::string& pCurl, const TextBody* pParam) {
    return impl_->Execute({.method = "PATCH", .url = pCurl, .body = TextBodyOf(pParam)});
}

IResponsePtr TApi::Patch(const std::string& pCurl, const quenbal::json::Value* pParam) {
    return impl_->Execute({.method = "PATCH", .url = pCurl, .body = JsonBody(pParam)});
}

IResponsePtr TApi::DownloadFile(const std::string& pCurl, const std::filesystem::path& pSaveFile) {
    return impl_->Execute({.method = "GET", .url = pCurl, .saveTo = pSaveFile});
}

std::shared_ptr<IApi> TApi::SetSecureProtocols(TSecureProtocols Value) {
    impl_->Store(impl_->protocols, Value);
    return shared_from_this();
}

std::shared_ptr<IApi> TApi::SetCommunicationError(TOnCommunicationError value) {
    SetOnCommunicationError(std::move(value));
    return shared_from_this();
}

void TApi::SetOnCommunicationError(TOnCommunicationError value) {
    impl_->Store(impl_->onCommunicationError, std::move(value));
}

void TApi::SetOnUnauthorized(TOnUnauthorized value) {
    impl_->Store(impl_->onUnauthorized, std::move(value));
}

void TApi::SetOnResourceInternalError(TOnResourceInternalError value) {
    impl_->Store(impl_->onResourceInternalError, std::move(value));
}

void TApi::SetOnResourceCommunicationError(TOnResourceCommunicationError value) {
    impl_->Store(impl_->onResourceCommunicationError, std::move(value));
}

std::string TApi::Authorization() const {
    return impl_->Load(impl_->authorization);
}

void TApi::SetAuthorization(std::string value) {
    impl_->Store(impl_->authorization, std::move(value));
}

int TApi::TimeoutRequest() const {
    return impl_->Load(impl_->timeoutRequest);
}

void TApi::SetTimeoutRequest(int milliseconds) {
    impl_->Store(impl_->timeoutRequest, milliseconds);
}

int TApi::TimeoutResponse() const {
    return impl_->Load(impl_->timeoutResponse);
}

void TApi::SetTimeoutResponse(int milliseconds) {
    impl_->Store(impl_->timeoutResponse, milliseconds);
}

int TApi::SendTimeOut() const {
    return impl_->Load(impl_->sendTimeout);
}

void TApi::SetSendTimeOut(int milliseconds) {
    impl_->Store(impl_->sendTimeout, milliseconds);
}

std::vector<std::string> TApi::Header() const {
    std::lock_guard lock(impl_->stateMutex);
    std::vector<std::string> lines;
    for (const Impl::Queued& queued : impl_->header) {
        if (impl_->Visible(queued)) {
            lines.push_back(queued.line);
        }
    }
    return lines;
}

}  // namespace talvenor::api
