// Loopback HTTP servers for tests: real sockets on 127.0.0.1 and an ephemeral port, every request
// recorded, every answer scripted.
//
//   quenbal::test::HttpFixture server;                 // listening; stopped by the destructor
//   server.on("/api/v1/Login/Logar", {.status = 401, .body = R"({"status":"erro"})"});
//   api->Post(server.url("/api/v1/Login/Logar"), &body);
//   ASSERT_TRUE(server.waitForRequests(1));
//   const auto seen = server.requests();             // method, path, query, headers, body, parts, port
//
// HttpFixture runs on cpp-httplib: keep-alive connections (connection reuse shows as the same
// remote port), multipart forms parsed into parts, optional TLS with generated certificates, slow,
// trickling and stalled answers. The few answers httplib cannot give - a status line of the test's
// choosing (a reason phrase other than the standard one, or none) and a connection closed without
// an answer - come from RawHttpServer, which writes its answers byte for byte.
//
// Waits inside the servers (delays, stalls) end at once when the server is destroyed, so a test
// that gives up early never waits for them.
#pragma once

#include <openssl/types.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace httplib {
class Server;
}

namespace quenbal::test {

using namespace std::chrono_literals;

struct RecordedPart {
    std::string name;
    std::string fileName;
    std::string contentType;
    std::string content;
};

struct RecordedRequest {
    std::string method;
    std::string path;   // as sent, not decoded
    std::string query;  // the text after "?", as sent; empty when none
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;                 // empty for a multipart form (see parts) under HttpFixture
    std::vector<RecordedPart> parts;  // the parts of a multipart form
    int remotePort = -1;

    // Header look-ups ignore the case of the name.
    bool hasHeader(std::string_view name) const { return headerCount(name) > 0; }
    std::size_t headerCount(std::string_view name) const;
    std::string header(std::string_view name) const;  // the first value; empty when absent
    const RecordedPart* part(std::string_view name) const;
};

// The requests a server has seen, in arrival order.
class RequestLog {
  public:
    std::vector<RecordedRequest> requests() const;
    std::size_t requestCount() const;
    // Waits until at least `count` requests have arrived.
    bool waitForRequests(std::size_t count, std::chrono::milliseconds timeout = 5s) const;
    void clearRequests();

  protected:
    void record(RecordedRequest request);
    // Sleeps for `duration` unless the server stops first; answers whether it is still running.
    bool pause(std::chrono::milliseconds duration);
    void stopWaits();

  private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<RecordedRequest> requests_;
    bool stopping_ = false;
};

struct Answer {
    int status = 200;
    std::string body;
    std::string contentType = "application/json";
    std::vector<std::pair<std::string, std::string>> headers;
    // Waits this long before answering at all: a server slow to answer, or one that stalls.
    std::chrono::milliseconds delay{0};
    // Sends the body in `pieces` parts with `interval` between them: a slow but flowing answer, or
    // with a long interval one that stalls halfway.
    int pieces = 1;
    std::chrono::milliseconds interval{0};
};

// A server certificate for 127.0.0.1 (as an IP address only, so "localhost" fails the host check)
// signed by a throw-away CA, everything in PEM.
struct TestCertificates {
    static TestCertificates Make();
    std::string caPem;
    std::string certPem;
    std::string keyPem;
};

class HttpFixture : public RequestLog {
  public:
    using Handler = std::function<std::optional<Answer>(const RecordedRequest&)>;

    // Plain HTTP.
    HttpFixture();
    // HTTPS with `certificates`; `tune` may restrict the server's TLS context further (versions).
    explicit HttpFixture(const TestCertificates& certificates, std::function<void(SSL_CTX*)> tune = {});
    ~HttpFixture();
    HttpFixture(const HttpFixture&) = delete;
    HttpFixture& operator=(const HttpFixture&) = delete;

    int port() const { return port_; }
    // "http://127.0.0.1:<port>" (or https) followed by `pathAndQuery`.
    std::string url(std::string_view pathAndQuery = "") const;

    // Every request to `path` (any method, query ignored) gets `answer` until replaced.
    void on(std::string path, Answer answer);
    // One-shot answers for `path`, given in order before the standing one.
    void once(std::string path, Answer answer);
    // Consulted first for every request; nullopt falls through to the scripted answers.
    void setHandler(Handler handler);
    // For paths without a script; initially 404 with an empty body.
    void setDefault(Answer answer);

  private:
    void start();
    Answer choose(const RecordedRequest& request);
    void serve(const RecordedRequest& request, void* response);

    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = -1;
    bool secure_ = false;
    std::mutex scriptMutex_;
    std::map<std::string, Answer> standing_;
    std::map<std::string, std::vector<Answer>> queued_;
    Handler handler_;
    Answer default_{.status = 404, .contentType = "text/plain"};
};

// An answer written as it stands: `statusLine` (without CR LF), the headers, Content-Length and
// "Connection: close", then the body.
struct RawAnswer {
    std::string statusLine = "HTTP/1.1 200 OK";
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
    bool drop = false;       // read the request, then close the connection without a byte of answer
    bool keepAlive = false;  // answer without "Connection: close" and read the next request
};

// One connection at a time; one request per connection unless the answer keeps it alive.
class RawHttpServer : public RequestLog {
  public:
    RawHttpServer();
    ~RawHttpServer();
    RawHttpServer(const RawHttpServer&) = delete;
    RawHttpServer& operator=(const RawHttpServer&) = delete;

    int port() const { return port_; }
    std::string url(std::string_view pathAndQuery = "") const;
    // The answer to every request from now on.
    void setAnswer(RawAnswer answer);
    // Chooses the answer by request, from now on (replaces setAnswer's).
    void setResponder(std::function<RawAnswer(const RecordedRequest&)> responder);

  private:
    void run();
    // Serves one request; true when the connection stays open for another.
    bool serve(int connection, int remotePort, std::string& buffer);

    int listener_ = -1;
    int port_ = -1;
    std::thread thread_;
    std::mutex answerMutex_;
    RawAnswer answer_;
    std::function<RawAnswer(const RecordedRequest&)> responder_;
    std::atomic<bool> running_{true};
};

}  // namespace quenbal::test
