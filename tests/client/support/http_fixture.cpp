/*
 * Provides the recording HTTP servers the client tests talk to: one built on httplib, optionally
 * over TLS with certificates generated here, and one written on raw sockets. Both log each request
 * through RequestLog's record. RequestLog's mutex and condition variable also let tests wait for a
 * request count and let paused answers sleep until stopWaits. HttpFixture picks each answer from a
 * handler, then one-shot answers queued per path, then standing answers per path, then a default,
 * and can delay it or send its body in timed pieces. RawHttpServer serves one connection at a time
 * on its own thread, parses requests itself and writes the status line and headers of a RawAnswer
 * as given.
 */
#include "tests/client/support/http_fixture.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

#include "common/text.h"

namespace quenbal::test {

// ---- RecordedRequest ----

std::size_t RecordedRequest::headerCount(std::string_view name) const {
    // Counts every header with this name, ignoring ASCII case, so a header sent twice can be told
    // from one sent once.
    return static_cast<std::size_t>(std::count_if(headers.begin(), headers.end(), [&](const auto& header) {
        return EqualsIgnoreCaseAscii(header.first, name);
    }));
}

// Returns the first match only, ignoring ASCII case. An absent header and an empty one both give
// empty text; headerCount tells them apart.
std::string RecordedRequest::header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        if (EqualsIgnoreCaseAscii(key, name)) {
            return value;
        }
    }
    return {};
}

// Names are compared exactly, case included. The pointer stays valid only while this record's
// parts vector is unchanged.
const RecordedPart* RecordedRequest::part(std::string_view name) const {
    for (const RecordedPart& p : parts) {
        if (p.name == name) {
            return &p;
        }
    }
    return nullptr;
}

// ---- RequestLog ----

std::vector<RecordedRequest> RequestLog::requests() const {
    // Returns a copy, so callers can read it while the server thread keeps appending.
    std::lock_guard lock(mutex_);
    return requests_;
}

std::size_t RequestLog::requestCount() const {
    std::lock_guard lock(mutex_);
    return requests_.size();
}

bool RequestLog::waitForRequests(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    // True once count requests are logged, false if the timeout passes first; record's notify_all
    // wakes the wait.
    return changed_.wait_for(lock, timeout, [&] { return requests_.size() >= count; });
}

void RequestLog::clearRequests() {
    std::lock_guard lock(mutex_);
    requests_.clear();
}

void RequestLog::record(RecordedRequest request) {
    {
        std::lock_guard lock(mutex_);
        requests_.push_back(std::move(request));
    }
    // Notifies after releasing the lock, so a woken waiter can take the mutex at once.
    changed_.notify_all();
}

bool RequestLog::pause(std::chrono::milliseconds duration) {
    std::unique_lock lock(mutex_);
    // True when the full duration passed, false when stopWaits came first. It is also false when
    // stopWaits came before this call, since stopping_ is never reset.
    return !changed_.wait_for(lock, duration, [&] { return stopping_; });
}

void RequestLog::stopWaits() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
}

// ---- TestCertificates ----

namespace {

// Lets unique_ptr call the matching OpenSSL free function.
template <typename T, void (*Free)(T*)>
struct Deleter {
    void operator()(T* p) const { Free(p); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using CertPtr = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using BioPtr = std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>>;

void Check(bool ok, const char* what) {
    if (!ok) {
        throw std::runtime_error(std::string("test certificates: ") + what);
    }
}

KeyPtr NewKey() {
    // A fresh P-256 EC key for each certificate.
    KeyPtr key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
    Check(key != nullptr, "key");
    return key;
}

void AddExtension(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX context;
    X509V3_set_ctx(&context, issuer, cert, nullptr, nullptr, 0);
    // The context holds issuer and subject, so extension values can refer to either.
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    Check(extension != nullptr, "extension");
    // -1 appends. X509_add_ext stores its own copy, so the local extension is freed afterwards.
    X509_add_ext(cert, extension, -1);
    X509_EXTENSION_free(extension);
}

CertPtr NewCertificate(EVP_PKEY* key, const char* commonName, long serial, X509* issuer,
                       EVP_PKEY* issuerKey) {
    CertPtr cert(X509_new());
    Check(cert != nullptr, "certificate");
    // Version value 2 means X.509 v3, which the extensions below require.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
    // Valid from an hour ago for seven days, so a small clock difference cannot make the
    // certificate not yet valid.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 7 * 24 * 3600);
    X509_set_pubkey(cert.get(), key);
    X509_NAME_add_entry_by_txt(X509_get_subject_name(cert.get()), "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
    // With no issuer the certificate is self-signed: it names itself as issuer, and issuerKey must
    // be its own key.
    X509* signer = issuer ? issuer : cert.get();
    X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
    if (!issuer) {
        AddExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
        AddExtension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        AddExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
        AddExtension(cert.get(), signer, NID_key_usage, "critical,digitalSignature");
        AddExtension(cert.get(), signer, NID_ext_key_usage, "serverAuth");
        AddExtension(cert.get(), signer, NID_subject_alt_name, "IP:127.0.0.1");
    }
    Check(X509_sign(cert.get(), issuerKey, EVP_sha256()) > 0, "signature");
    return cert;
}

std::string ToPem(const std::function<int(BIO*)>& write) {
    BioPtr bio(BIO_new(BIO_s_mem()));
    Check(bio && write(bio.get()) == 1, "PEM");
    char* data = nullptr;
    // The pointer refers to the BIO's own buffer, so the string copies it before the BIO is freed.
    const long size = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<std::size_t>(size));
}

}  // namespace

TestCertificates TestCertificates::Make() {
    const KeyPtr caKey = NewKey();
    const CertPtr ca = NewCertificate(caKey.get(), "Quenbal Test CA", 1, nullptr, caKey.get());
    const KeyPtr serverKey = NewKey();
    const CertPtr server = NewCertificate(serverKey.get(), "127.0.0.1", 2, ca.get(), caKey.get());
    TestCertificates result;
    result.caPem = ToPem([&](BIO* bio) { return PEM_write_bio_X509(bio, ca.get()); });
    result.certPem = ToPem([&](BIO* bio) { return PEM_write_bio_X509(bio, server.get()); });
    result.keyPem = ToPem([&](BIO* bio) {
        return PEM_write_bio_PrivateKey(bio, serverKey.get(), nullptr, nullptr, 0, nullptr, nullptr);
    });
    return result;
}

// ---- HttpFixture ----

namespace {

RecordedRequest ToRecord(const httplib::Request& request) {
    RecordedRequest record;
    record.method = request.method;
    const std::size_t question = request.target.find('?');
    record.path = request.target.substr(0, question);
    // The query is kept as sent, still percent-encoded: target "/a/b?x=1%20y" gives path "/a/b"
    // and query "x=1%20y".
    record.query = question == std::string::npos ? std::string() : request.target.substr(question + 1);
    for (const auto& [name, value] : request.headers) {
        // httplib's own notes about the connection, not headers that were sent.
        if (name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT") {
            continue;
        }
        record.headers.emplace_back(name, value);
    }
    record.body = request.body;
    // Multipart uploads become parts, each with its field name, file name, content type and
    // content.
    for (const auto& [name, file] : request.files) {
        record.parts.push_back({file.name, file.filename, file.content_type, file.content});
    }
    record.remotePort = request.remote_port;
    return record;
}

}  // namespace

HttpFixture::HttpFixture() : server_(std::make_unique<httplib::Server>()) {
    start();
}

HttpFixture::HttpFixture(const TestCertificates& certificates, std::function<void(SSL_CTX*)> tune)
    : secure_(true) {
    // The callback loads the certificate and key from PEM text into the server's SSL context.
    // Returning false leaves the server invalid, which the check below turns into an exception.
    server_ = std::make_unique<httplib::SSLServer>([&](SSL_CTX& context) {
        BioPtr certBio(
            BIO_new_mem_buf(certificates.certPem.data(), static_cast<int>(certificates.certPem.size())));
        BioPtr keyBio(
            BIO_new_mem_buf(certificates.keyPem.data(), static_cast<int>(certificates.keyPem.size())));
        CertPtr cert(PEM_read_bio_X509(certBio.get(), nullptr, nullptr, nullptr));
        KeyPtr key(PEM_read_bio_PrivateKey(keyBio.get(), nullptr, nullptr, nullptr));
        if (!cert || !key || SSL_CTX_use_certificate(&context, cert.get()) != 1 ||
            SSL_CTX_use_PrivateKey(&context, key.get()) != 1) {
            return false;
        }
        // tune runs after the certificate and key are loaded, so it can adjust or replace them.
        if (tune) {
            tune(&context);
        }
        return true;
    });
    if (!server_->is_valid()) {
        throw std::runtime_error("HttpFixture: the TLS server could not be set up");
    }
    start();
}

void HttpFixture::start() {
    // Logs first, then answers, so a request counts as received even while its answer is delayed
    // or paced.
    const auto handler = [this](const httplib::Request& request, httplib::Response& response) {
        RecordedRequest seen = ToRecord(request);
        record(seen);
        serve(seen, &response);
    };
    // The pattern ".*" on every verb sends all requests to the same handler.
    server_->Get(".*", handler);
    server_->Post(".*", handler);
    server_->Put(".*", handler);
    server_->Patch(".*", handler);
    server_->Delete(".*", handler);
    server_->Options(".*", handler);
    // Answers go out at once instead of waiting on the client's delayed acknowledgement.
    server_->set_tcp_nodelay(true);
    // Enough requests per connection for any test that counts on reuse.
    server_->set_keep_alive_max_count(100000);
    server_->set_keep_alive_timeout(30);
    // Listens on loopback only, on a free port the system picks.
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) {
        throw std::runtime_error("HttpFixture: no port to listen on");
    }
    // listen_after_bind runs on its own thread; start waits until the server reports running, so a
    // request sent right after construction finds it accepting.
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    while (!server_->is_running()) {
        std::this_thread::sleep_for(1ms);
    }
}

HttpFixture::~HttpFixture() {
    // Waking paused answers first keeps stop and join from waiting out a delay.
    stopWaits();
    server_->stop();
    if (thread_.joinable()) {
        thread_.join();
    }
}

std::string HttpFixture::url(std::string_view pathAndQuery) const {
    return std::string(secure_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) +
           std::string(pathAndQuery);
}

// A standing answer serves every request for this exact path until it is replaced.
void HttpFixture::on(std::string path, Answer answer) {
    std::lock_guard lock(scriptMutex_);
    standing_[std::move(path)] = std::move(answer);
}

// One-shot answers for a path queue up and are used in order, one per request.
void HttpFixture::once(std::string path, Answer answer) {
    std::lock_guard lock(scriptMutex_);
    queued_[std::move(path)].push_back(std::move(answer));
}

void HttpFixture::setHandler(Handler handler) {
    std::lock_guard lock(scriptMutex_);
    handler_ = std::move(handler);
}

void HttpFixture::setDefault(Answer answer) {
    std::lock_guard lock(scriptMutex_);
    default_ = std::move(answer);
}

// The handler is copied under the lock and called without it. A nullopt from it falls through to
// the queued answer for the path, then the standing one, then the default. Paths match exactly,
// without the query.
Answer HttpFixture::choose(const RecordedRequest& request) {
    Handler handler;
    {
        std::lock_guard lock(scriptMutex_);
        handler = handler_;
    }
    if (handler) {
        if (std::optional<Answer> answer = handler(request)) {
            return std::move(*answer);
        }
    }
    std::lock_guard lock(scriptMutex_);
    if (auto queued = queued_.find(request.path); queued != queued_.end() && !queued->second.empty()) {
        Answer answer = std::move(queued->second.front());
        queued->second.erase(queued->second.begin());
        return answer;
    }
    if (auto standing = standing_.find(request.path); standing != standing_.end()) {
        return standing->second;
    }
    return default_;
}

void HttpFixture::serve(const RecordedRequest& request, void* target) {
    auto& response = *static_cast<httplib::Response*>(target);
    Answer answer = choose(request);
    // When stopWaits cuts the delay short, serve returns without filling in the response.
    if (answer.delay.count() > 0 && !pause(answer.delay)) {
        return;
    }
    response.status = answer.status;
    for (const auto& [name, value] : answer.headers) {
        response.set_header(name, value);
    }
    if (answer.pieces <= 1 || answer.body.empty()) {
        response.set_content(answer.body, answer.contentType.c_str());
        return;
    }
    // Ceiling division: a 10-byte body in 3 pieces gives 4-byte pieces, sent as 4, 4 and 2.
    const std::size_t pieceSize = (answer.body.size() + static_cast<std::size_t>(answer.pieces) - 1) /
                                  static_cast<std::size_t>(answer.pieces);
    // Held in a shared_ptr because httplib calls the provider while sending, after serve has
    // returned.
    auto body = std::make_shared<std::string>(std::move(answer.body));
    response.set_content_provider(body->size(), answer.contentType.c_str(),
                                  [this, body, pieceSize, interval = answer.interval](
                                      std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                      const std::size_t size = std::min(pieceSize, length);
                                      if (!sink.write(body->data() + offset, size)) {
                                          return false;
                                      }
                                      // Pauses for interval between pieces but not after the last
                                      // one; a pause cut short by stopWaits returns false and ends
                                      // the transfer.
                                      return offset + size >= body->size() || pause(interval);
                                  });
}

// ---- RawHttpServer ----

RawHttpServer::RawHttpServer() {
    // Port 0 lets the system pick a free port; getsockname below reads the chosen one back.
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof(address);
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(listener_, 16) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        throw std::runtime_error("RawHttpServer: no port to listen on");
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { run(); });
}

RawHttpServer::~RawHttpServer() {
    // Clearing running_ ends run's loop within one 20 ms poll, and the join waits for that.
    running_ = false;
    stopWaits();
    if (thread_.joinable()) {
        thread_.join();
    }
    ::close(listener_);
}

std::string RawHttpServer::url(std::string_view pathAndQuery) const {
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(pathAndQuery);
}

void RawHttpServer::setAnswer(RawAnswer answer) {
    std::lock_guard lock(answerMutex_);
    answer_ = std::move(answer);
}

// When set, the responder is asked about every request and takes the place of the fixed answer.
void RawHttpServer::setResponder(std::function<RawAnswer(const RecordedRequest&)> responder) {
    std::lock_guard lock(answerMutex_);
    responder_ = std::move(responder);
}

void RawHttpServer::run() {
    while (running_) {
        // The short poll timeout makes the loop check running_ at least every 20 ms, even when no
        // client connects.
        pollfd ready{listener_, POLLIN, 0};
        if (::poll(&ready, 1, 20) <= 0) {
            continue;
        }
        sockaddr_in peer{};
        socklen_t length = sizeof(peer);
        const int connection = ::accept(listener_, reinterpret_cast<sockaddr*>(&peer), &length);
        if (connection < 0) {
            continue;
        }
        // One buffer per connection: bytes read past one request stay in it for the next one, as
        // with pipelined requests.
        std::string buffer;
        // The next connection is accepted only after this one closes.
        while (running_ && serve(connection, ntohs(peer.sin_port), buffer)) {
        }
        ::close(connection);
    }
}

namespace {

// Reads more bytes into `buffer`; false on end, error or two seconds of silence.
bool ReadMore(int connection, std::string& buffer) {
    pollfd ready{connection, POLLIN, 0};
    if (::poll(&ready, 1, 2000) <= 0) {
        return false;
    }
    char chunk[4096];
    const ssize_t got = ::recv(connection, chunk, sizeof(chunk), 0);
    if (got <= 0) {
        return false;
    }
    buffer.append(chunk, static_cast<std::size_t>(got));
    return true;
}

void SendAll(int connection, std::string_view bytes) {
    while (!bytes.empty()) {
        // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE; on any send error, the rest of
        // the bytes is dropped without notice.
        const ssize_t sent = ::send(connection, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent <= 0) {
            return;
        }
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
}

}  // namespace

bool RawHttpServer::serve(int connection, int remotePort, std::string& buffer) {
    std::size_t headerEnd;
    // Reads until the blank line that ends the head.
    while ((headerEnd = buffer.find("\r\n\r\n")) == std::string::npos) {
        if (!ReadMore(connection, buffer)) {
            return false;
        }
    }
    RecordedRequest seen;
    seen.remotePort = remotePort;
    std::string_view head(buffer.data(), headerEnd);
    std::size_t lineEnd = head.find("\r\n");
    // For "GET /p?q=1 HTTP/1.1", the method is the text before the first space and the target the
    // text between the first and second spaces.
    const std::string_view requestLine = head.substr(0, lineEnd);
    const std::size_t firstSpace = requestLine.find(' ');
    const std::size_t secondSpace = requestLine.find(' ', firstSpace + 1);
    seen.method = std::string(requestLine.substr(0, firstSpace));
    const std::string target(requestLine.substr(firstSpace + 1, secondSpace - firstSpace - 1));
    const std::size_t question = target.find('?');
    seen.path = target.substr(0, question);
    seen.query = question == std::string::npos ? std::string() : target.substr(question + 1);
    std::size_t contentLength = 0;
    // Each line after the request line is a header. Lines without a colon are skipped; names and
    // values are trimmed and kept in order, duplicates included.
    while (lineEnd != std::string_view::npos) {
        const std::size_t start = lineEnd + 2;
        lineEnd = head.find("\r\n", start);
        const std::string_view line =
            head.substr(start, lineEnd == std::string_view::npos ? head.npos : lineEnd - start);
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) {
            continue;
        }
        std::string name(Trim(line.substr(0, colon)));
        std::string value(Trim(line.substr(colon + 1)));
        if (EqualsIgnoreCaseAscii(name, "Content-Length")) {
            contentLength = static_cast<std::size_t>(std::stoull(value));
        }
        seen.headers.emplace_back(std::move(name), std::move(value));
    }
    // Reads until the declared body is in. If the peer goes quiet or closes first, the body holds
    // only what arrived.
    while (buffer.size() < headerEnd + 4 + contentLength) {
        if (!ReadMore(connection, buffer)) {
            break;
        }
    }
    seen.body = buffer.substr(headerEnd + 4, contentLength);
    // Removes this request's bytes from the buffer and keeps any that belong to the next request.
    buffer.erase(0, std::min(buffer.size(), headerEnd + 4 + contentLength));

    RawAnswer answer;
    {
        std::lock_guard lock(answerMutex_);
        answer = responder_ ? responder_(seen) : answer_;
    }
    // Logged before answering, so the request is recorded even when the connection is dropped.
    record(std::move(seen));
    // shutdown ends the connection without a single answer byte, and false stops run from serving
    // it further.
    if (answer.drop) {
        ::shutdown(connection, SHUT_RDWR);
        return false;
    }
    std::string bytes = answer.statusLine + "\r\n";
    for (const auto& [name, value] : answer.headers) {
        bytes += name + ": " + value + "\r\n";
    }
    // Content-Length is always added, computed from the body.
    bytes += "Content-Length: " + std::to_string(answer.body.size()) + "\r\n";
    // Without keepAlive the answer announces the close, and serve returns false, so run closes the
    // socket.
    bytes += answer.keepAlive ? "\r\n" : "Connection: close\r\n\r\n";
    bytes += answer.body;
    SendAll(connection, bytes);
    return answer.keepAlive;
}

}  // namespace quenbal::test
