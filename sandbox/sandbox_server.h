// The local sandbox platform: an HTTP server on 127.0.0.1 that stands in for the payments
// platform (/api/v1/), the configuration database (/Aplicativo/<PRODUCT>/) and the image bucket
// (/images/), with a payer simulator for people (GET /) and control routes for tests (/sandbox/).
// A development and test tool; the program never links it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/json.h"

namespace quenbal::sandbox {

struct Options {
    int port = 0;                        // 0: any free port
    std::filesystem::path seedFile;      // empty: resources/sandbox/seed.json of the source tree
    std::filesystem::path resourcesDir;  // empty: resources/ of the source tree
    int autopaySeconds = -1;             // pay every new charge this long after creation; -1: never
    int tokenLifetimeMinutes = 60;
};

std::filesystem::path DefaultResourcesDir();
// `record` as the sandbox publishes it for `version`: its "versao" set and signed with the update
// key kept in the resources' sandbox folder (unsigned when that key cannot be read).
json::Value SignedUpdateRecord(json::Value record, int version,
                               const std::filesystem::path& resources = DefaultResourcesDir());

// One request as it arrived (control routes are not recorded).
struct RecordedRequest {
    std::string method;
    std::string path;   // decoded
    std::string query;  // raw, as sent after "?"
    // The query's parameters decoded as the platform reads them ("%XX" a byte, "+" a space).
    std::multimap<std::string, std::string> params;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // When it arrived and when its answer was done (or dropped), in milliseconds of the machine's
    // monotonic clock (CLOCK_MONOTONIC): what ran one after the other can be told from outside.
    std::int64_t receivedMs = 0;
    std::int64_t answeredMs = 0;

    // The first header of that name (case-insensitive), or empty.
    std::string header(std::string_view name) const;
};

enum class FaultKind {
    Timeout,       // answer normally, but only after `delayMs`
    Close,         // drop the connection without an answer
    ServerError,   // HTTP 500 with an error envelope
    Malformed,     // HTTP 200 whose body is not JSON
    Unauthorized,  // HTTP 401 "Unauthorized"
    Empty,         // HTTP 200 "sucesso" with no records, the request not carried out
    Refused,       // HTTP 400 "erro" with `message`, the request not carried out
    Lost,          // carried out, then the connection dropped: the answer never arrives
    OtherAmount,   // carried out, but the answer's fmp_hash asks for one cent more (its CRC right)
};

struct Fault {
    std::string pathPrefix;  // matches requests whose path starts with it
    std::string method;      // empty: any method
    int count = 1;           // how many requests it hits; negative: every one until reset
    FaultKind kind = FaultKind::ServerError;
    int delayMs = 30000;  // for Timeout
    std::string message;  // for Refused; empty: a generic refusal
};

// "timeout", "close", "500", "malformed", "401", "empty", "refuse", "lost", "other-amount".
std::optional<FaultKind> FaultKindFromText(std::string_view text);

class SandboxServer {
  public:
    // Reads the seed; throws std::runtime_error when it is missing or invalid.
    explicit SandboxServer(Options options = {});
    ~SandboxServer();
    SandboxServer(const SandboxServer&) = delete;
    SandboxServer& operator=(const SandboxServer&) = delete;

    // Returns once the server accepts connections on 127.0.0.1. Throws std::runtime_error when
    // the port cannot be bound.
    void start();
    // Stops accepting, ends delayed answers early and joins every thread. Safe to call twice.
    void stop();
    int port() const;
    std::string baseUrl() const;  // http://127.0.0.1:PORT

    std::vector<RecordedRequest> requests() const;
    void clearRequests();

    // Payer simulation; false with the reason in `error` when the charge cannot be paid/refunded.
    bool pay(std::int64_t idpk, const json::Value* payer = nullptr, std::string* error = nullptr);
    bool refund(std::int64_t idpk, std::string* error = nullptr);
    // The charge's full query record, or nothing.
    std::optional<json::Value> charge(std::int64_t idpk) const;

    void addFault(Fault fault);
    void clearFaults();
    // Back to the seed: charges, tokens, push registrations, faults, published updates and the
    // request record.
    void reset();
    // Publishes an update record under the configuration database's LINUX/<version>.json, with
    // its "versao" and, unless it names its own "assinatura", signed with the sandbox's key.
    void publishUpdate(int versionNumber, json::Value record);
    // The same with `file` as the update's download, served at /updates/<version>/<name>; the record
    // gets its address ("url") and SHA-256 ("sha256") unless it names them. False (and why) when the
    // file cannot be read.
    bool publishUpdate(int versionNumber, json::Value record, const std::filesystem::path& file,
                       std::string* error = nullptr);

    // The identifier the next charge gets; false when it is not above every one in use.
    bool setNextChargeId(std::int64_t idpk);

    void setTokenLifetimeMinutes(int minutes);
    void expireTokens();
    // A live token for the seed user with this e-mail; empty when there is none.
    std::string issueToken(const std::string& email);
    // Another password for the seed user with this e-mail, until the next reset.
    bool setPassword(const std::string& email, const std::string& senha);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace quenbal::sandbox
