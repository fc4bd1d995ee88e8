#include "sandbox/sandbox_server.h"

#include <httplib.h>
#include <sys/socket.h>

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "common/base64.h"
#include "common/br_code.h"
#include "common/device.h"
#include "common/digest.h"
#include "common/formatting.h"
#include "common/json_helpers.h"
#include "common/text.h"
#include "common/update_signature.h"
#include "common/utf8.h"
#include "sandbox/br_code.h"
#include "sandbox/pages.h"
#include "sandbox/platform.h"

#ifndef QUENBAL_SANDBOX_SOURCE_DIR
// Without a build-supplied source folder, resources are looked up relative to the working
// directory.
#define QUENBAL_SANDBOX_SOURCE_DIR "."
#endif

namespace quenbal::sandbox {

using json::Value;

std::filesystem::path DefaultResourcesDir() {
    return std::filesystem::path(QUENBAL_SANDBOX_SOURCE_DIR) / "resources";
}

Value SignedUpdateRecord(Value record, int version, const std::filesystem::path& resources) {
    // Both members are removed first, so the record passed to SignUpdateRecord holds the new
    // versao and no old assinatura.
    record.remove("versao");
    record.remove("assinatura");
    record.add("versao", std::to_string(version));
    std::string key;
    try {
        key = ReadBinaryFile(resources / "sandbox" / "update-signing.key");
    } catch (const std::exception&) {
        key.clear();  // no key: an unsigned record, which no program installs
    }
    // Whitespace around the key file's contents, such as a final line break, is trimmed before
    // signing.
    record.add("assinatura", SignUpdateRecord(record, Trim(key)));
    return record;
}

// A linear, ASCII case-insensitive search in which the first matching header wins. An absent
// header gives an empty string, which looks the same as an empty value.
std::string RecordedRequest::header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        if (EqualsIgnoreCaseAscii(key, name)) {
            return value;
        }
    }
    return {};
}

// Maps the texts accepted in the "kind" member of /sandbox/faults. Matching is exact and
// case-sensitive; any other text gives nullopt and the fault is refused.
std::optional<FaultKind> FaultKindFromText(std::string_view text) {
    if (text == "timeout") {
        return FaultKind::Timeout;
    }
    if (text == "close") {
        return FaultKind::Close;
    }
    if (text == "500") {
        return FaultKind::ServerError;
    }
    if (text == "malformed") {
        return FaultKind::Malformed;
    }
    if (text == "401") {
        return FaultKind::Unauthorized;
    }
    if (text == "empty") {
        return FaultKind::Empty;
    }
    if (text == "refuse") {
        return FaultKind::Refused;
    }
    if (text == "lost") {
        return FaultKind::Lost;
    }
    if (text == "other-amount") {
        return FaultKind::OtherAmount;
    }
    return std::nullopt;
}

namespace {

// An answer whose first record's fmp_hash asks for one cent more than the charge: a payload that
// reads well (CRC and all) but would charge another amount.
std::string WithOtherAmount(const std::string& answer) {
    // Each step falls back to the unchanged answer: unparsable JSON, no records, no fmp_hash, or a
    // payload TBrCode reads no amount from.
    std::optional<Value> body = json::Parse(answer);
    Value* registros = body ? body->find("registros") : nullptr;
    Value* record = registros && !registros->items().empty() ? &registros->items().front() : nullptr;
    Value* hash = record ? record->find("fmp_hash") : nullptr;
    if (hash == nullptr) {
        return answer;
    }
    const TBrCode read(hash->text());
    if (!read.valor()) {
        return answer;
    }
    const std::string text = hash->text();
    // The amount field is rebuilt from the parsed amount and searched for verbatim; if the payload
    // spells it differently, find fails and the answer is left alone.
    const std::string field = EmvField("54", FormatAmountPoint(*read.valor()));
    const std::size_t at = text.find(field);
    if (at == std::string::npos) {
        return answer;
    }
    // The tail after the field is cut four characters short, which drops the old CRC. With a text
    // of length 100 and a field at 50 spanning 10, the copy takes 36 characters from 60 and ends
    // at 96.
    std::string changed = text.substr(0, at) + EmvField("54", FormatAmountPoint(*read.valor() + 1)) +
                          text.substr(at + field.size(), text.size() - at - field.size() - 4);
    // The new CRC is computed over everything before it and appended as four uppercase hex digits;
    // snprintf needs the fifth byte for the terminator.
    char crc[5];
    std::snprintf(crc, sizeof crc, "%04X", static_cast<unsigned>(Crc16Ccitt(changed)));
    *hash = Value(changed + crc);
    return json::WriteCompact(*body);
}

// Headers httplib adds to the request itself; they were not sent by the client.
bool IsPseudoHeader(const std::string& name) {
    return name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT";
}

// The query of a request target, decoded as forms are: "%20" and "+" both become a space.
std::multimap<std::string, std::string> QueryParams(const std::string& target) {
    // Pairs without "=" get an empty value, and empty pairs are skipped: "?a=1&&b" gives a="1" and
    // b="". The multimap keeps repeated names.
    std::multimap<std::string, std::string> params;
    const auto mark = target.find('?');
    if (mark == std::string::npos) {
        return params;
    }
    std::string_view rest = std::string_view(target).substr(mark + 1);
    while (!rest.empty()) {
        const auto amp = rest.find('&');
        const std::string_view pair = rest.substr(0, amp);
        rest = amp == std::string_view::npos ? std::string_view() : rest.substr(amp + 1);
        if (pair.empty()) {
            continue;
        }
        const auto equals = pair.find('=');
        const std::string name(pair.substr(0, equals));
        const std::string value(equals == std::string_view::npos ? std::string_view()
                                                                 : pair.substr(equals + 1));
        // Name and value are split before decoding, so an encoded "%26" or "%3D" stays inside its
        // value.
        params.emplace(httplib::detail::decode_url(name, true), httplib::detail::decode_url(value, true));
    }
    return params;
}

// Control paths are neither recorded nor subject to faults, because handle sends them away before
// either step.
bool IsControlPath(const std::string& path) {
    return path == "/" || path == "/favicon.ico" || path.rfind("/sandbox/", 0) == 0;
}

void SendJson(httplib::Response& res, int status, const Value& body) {
    res.status = status;
    res.set_content(json::WriteCompact(body), "application/json; charset=utf-8");
}

void SendAnswer(httplib::Response& res, const Answer& answer) {
    res.status = answer.status;
    res.set_content(answer.body, answer.contentType.c_str());
}

Value Envelope(const char* status, const std::string& mensagem = {}) {
    Value body = Value::Object();
    body.add("status", status);
    // An empty mensagem leaves the member out rather than sending an empty string.
    if (!mensagem.empty()) {
        body.add("mensagem", mensagem);
    }
    return body;
}

// A plain file name: no folders, no parent references, nothing hidden.
bool IsPlainName(std::string_view name) {
    // Only ASCII letters, digits, '-', '_' and '.' are allowed, at most 200 characters, with no
    // leading '.'. "logo.png" passes while "../x" and ".env" fail. Each folder part of a
    // configuration key is checked the same way.
    if (name.empty() || name.front() == '.' || name.size() > 200) {
        return false;
    }
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                        c == '-' || c == '_' || c == '.';
        if (!ok) {
            return false;
        }
    }
    return true;
}

// The inode of the TCP socket from `localPort` to `remotePort`, from the kernel's table; empty when
// there is none.
std::string SocketInode(int localPort, int remotePort) {
    // Each data line of the kernel's table lists whitespace-separated columns: local and remote
    // addresses end in a hex port, and the inode is the tenth column.
    std::ifstream table("/proc/self/net/tcp");
    std::string line;
    std::getline(table, line);  // the heading
    // The port follows the colon in hexadecimal, so ":1F90" gives 8080. A missing colon gives -1,
    // which no port number equals.
    const auto port = [](const std::string& address) {
        const auto colon = address.find(':');
        return colon == std::string::npos
                   ? -1
                   : static_cast<int>(std::strtol(address.c_str() + colon + 1, nullptr, 16));
    };
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
        fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >>
            inode;
        // Both ports must match to single out this loopback connection; the first matching line
        // wins.
        if (port(local) == localPort && port(remote) == remotePort) {
            return inode;
        }
    }
    return {};
}

// httplib gives handlers no way to drop a connection, so the socket is found by its two ports and
// shut down; the answer httplib then tries to write goes nowhere. The descriptors are told apart by
// their names alone: the others belong to other threads (the program's own HTTP client when the
// sandbox runs inside a test), which may close them at any moment, so only the one found - this
// handler's own connection - is touched.
void DropConnection(int localPort, int remotePort) {
    // When no socket matches, for example because the client already closed, the connection is
    // left alone.
    const std::string inode = SocketInode(localPort, remotePort);
    if (inode.empty()) {
        return;
    }
    const std::string wanted = "socket:[" + inode + "]";
    std::error_code ec;
    // Descriptor links of the form socket:[inode] are compared as text. Links that cannot be read
    // are skipped, because descriptors may vanish during the scan.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
        std::error_code linkError;
        const auto target = std::filesystem::read_symlink(entry.path(), linkError);
        if (linkError || target.string() != wanted) {
            continue;
        }
        if (auto fd = ParseInt32(entry.path().filename().string())) {
            // shutdown is used rather than close: httplib still owns the descriptor and closes it
            // itself. The scan stops at the first match.
            shutdown(*fd, SHUT_RDWR);
        }
        return;
    }
}

}  // namespace

namespace {

// The bytes of a published update, served at /updates/<version>/<name>.
struct UpdateFile {
    std::string name;
    std::string bytes;
};

// The file's bytes; nothing when it is not a readable file.
std::optional<std::string> ReadBytes(const std::filesystem::path& file) {
    std::error_code error;
    // A failed status check and a read exception both give nullopt, so callers need no try block.
    if (!std::filesystem::is_regular_file(file, error)) {
        return std::nullopt;
    }
    try {
        return ReadBinaryFile(file);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace

// Fields above mutex are not guarded by it; those below are shared by worker threads and the
// public methods, and are read or written only while it is held.
struct SandboxServer::Impl {
    Options options;
    std::filesystem::path resources;
    Platform platform;
    httplib::Server server;
    std::thread listener;
    std::thread ticker;
    int port = 0;
    bool started = false;

    mutable std::mutex mutex;  // guards everything below
    std::condition_variable wake;
    bool stopping = false;
    std::vector<RecordedRequest> recorded;
    std::vector<std::uint64_t> recordedSequence;  // beside `recorded`, one number per entry
    // lastSequence only grows, and clearing the lists does not reset it. An answered() call for an
    // entry recorded before a clear therefore finds nothing.
    std::uint64_t lastSequence = 0;
    std::vector<Fault> faults;
    // Published update records by version, answered as configuration documents.
    std::map<int, Value> updates;
    std::map<int, UpdateFile> updateFiles;  // downloads of published updates, by version

    // The resource folder and seed file default to the build's resources folder and its
    // sandbox/seed.json. The token lifetime and autopay delay from the options go on to Platform.
    explicit Impl(Options opts)
        : options(std::move(opts)),
          resources(options.resourcesDir.empty() ? DefaultResourcesDir() : options.resourcesDir),
          platform(options.seedFile.empty() ? resources / "sandbox" / "seed.json" : options.seedFile,
                   options.tokenLifetimeMinutes) {
        platform.setAutopaySeconds(options.autopaySeconds);
    }

    std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(port); }

    // Waits up to `ms`, or less when the server stops.
    void pause(int ms) {
        std::unique_lock lock(mutex);
        // Waiting on wake with the stopping predicate lets stop() cut a Timeout fault's delay
        // short.
        wake.wait_for(lock, std::chrono::milliseconds(ms), [&] { return stopping; });
    }

    // Steady time in milliseconds from an arbitrary epoch: received_ms and answered_ms can be
    // compared with each other, not with wall time.
    static std::int64_t MonotonicMs() {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

    // Answers the entry's number, for answered().
    std::uint64_t record(const httplib::Request& req) {
        RecordedRequest entry;
        entry.receivedMs = MonotonicMs();
        entry.method = req.method;
        entry.path = req.path;
        // query keeps the raw, undecoded text after '?'; params holds the decoded pairs.
        if (auto mark = req.target.find('?'); mark != std::string::npos) {
            entry.query = req.target.substr(mark + 1);
        }
        entry.params = QueryParams(req.target);
        for (const auto& [name, value] : req.headers) {
            if (!IsPseudoHeader(name)) {
                entry.headers.emplace_back(name, value);
            }
        }
        entry.body = req.body;
        // Everything is copied before the lock is taken, so the mutex covers only the two appends.
        std::lock_guard lock(mutex);
        recorded.push_back(std::move(entry));
        // recorded and recordedSequence grow together, so index i in one matches index i in the
        // other.
        recordedSequence.push_back(++lastSequence);
        return lastSequence;
    }

    void answered(std::uint64_t sequence) {
        const std::int64_t now = MonotonicMs();
        std::lock_guard lock(mutex);
        // The search runs from the newest entry backwards; if the entry was cleared meanwhile,
        // nothing is stamped.
        for (std::size_t i = recordedSequence.size(); i-- > 0;) {
            if (recordedSequence[i] == sequence) {
                recorded[i].answeredMs = now;
                return;
            }
        }
    }

    std::optional<Fault> takeFault(const httplib::Request& req) {
        std::lock_guard lock(mutex);
        // Faults are tried in insertion order. The first whose path prefix matches is taken,
        // provided its method also matches ignoring case; an empty method matches any.
        for (auto it = faults.begin(); it != faults.end(); ++it) {
            if (req.path.rfind(it->pathPrefix, 0) != 0 ||
                (!it->method.empty() && !EqualsIgnoreCaseAscii(it->method, req.method))) {
                continue;
            }
            Fault hit = *it;
            // A positive count is used up: count 2 fires twice and then the fault is erased. A
            // negative count never runs out. The copy is taken before any erase invalidates the
            // iterator.
            if (it->count > 0 && --it->count == 0) {
                faults.erase(it);
            }
            return hit;
        }
        return std::nullopt;
    }

    void handle(const httplib::Request& req, httplib::Response& res) {
        try {
            // Control routes are matched first, so they keep working while faults are armed and
            // never appear among the recorded requests.
            if (IsControlPath(req.path)) {
                control(req, res);
                return;
            }
            const std::uint64_t sequence = record(req);
            // The guard stamps answeredMs on every way out of this scope, including early returns
            // and exceptions. For Close and Lost that is when the handler finished, not when bytes
            // reached the client.
            struct Answered {
                Impl* impl;
                std::uint64_t sequence;
                ~Answered() { impl->answered(sequence); }
            } answeredOnReturn{this, sequence};
            if (auto fault = takeFault(req)) {
                switch (fault->kind) {
                    case FaultKind::Timeout:
                        // A Timeout delays by delayMs and then falls through to the normal answer,
                        // unless stop() wakes it early.
                        pause(fault->delayMs);
                        break;  // then answer normally
                    case FaultKind::Close:
                        // The socket is shut before the status is set, so httplib's later write
                        // fails and the client sees the connection end with no answer.
                        DropConnection(req.local_port, req.remote_port);
                        res.status = 500;
                        return;
                    case FaultKind::ServerError:
                        SendJson(res, 500, Envelope("erro", "Erro interno do servidor."));
                        return;
                    case FaultKind::Malformed:
                        res.status = 200;
                        res.set_content("<html><body>Service temporarily unavailable", "text/html");
                        return;
                    case FaultKind::Unauthorized:
                        SendJson(
                            res, 401,
                            Envelope("erro", "Acesso não autorizado: token ausente, inválido ou expirado."));
                        return;
                    case FaultKind::Empty: {
                        Value body = Envelope("sucesso");
                        body.add("registros", Value::Array());
                        body.add("total_registros", 0);
                        SendJson(res, 200, body);
                        return;
                    }
                    case FaultKind::Refused:
                        SendJson(
                            res, 400,
                            Envelope("erro", fault->message.empty() ? "Operação recusada pela plataforma."
                                                                    : fault->message));
                        return;
                    case FaultKind::Lost:
                        // Lost serves the call for real, so platform state changes, and then drops
                        // the connection; the client cannot tell whether its request took effect.
                        serve(req, res);
                        DropConnection(req.local_port, req.remote_port);
                        return;
                    case FaultKind::OtherAmount:
                        // The call is served normally and only the body is rewritten; status and
                        // content type stay as the platform set them.
                        serve(req, res);
                        res.body = WithOtherAmount(res.body);
                        return;
                }
            }
            serve(req, res);
        } catch (const std::exception&) {
            SendJson(res, 500, Envelope("erro", "Erro interno do servidor."));
        }
    }

    void serve(const httplib::Request& req, httplib::Response& res) {
        const std::string& path = req.path;
        // API calls pass method, path, decoded query, body and the Authorization header to
        // Platform::handle; no other header is passed.
        if (path.rfind("/api/v1/", 0) == 0) {
            ApiCall call;
            call.method = req.method;
            call.path = path;
            call.params = QueryParams(req.target);
            call.body = req.body;
            call.authorization = req.get_header_value("Authorization");
            SendAnswer(res, platform.handle(call));
            return;
        }
        // Configuration documents live under /Aplicativo/ followed by the product name in upper
        // case; any other /Aplicativo/ path answers the JSON text null.
        const std::string configNode = "/Aplicativo/" + ToUpperAscii(GetProductName()) + "/";
        if (path.rfind(configNode, 0) == 0) {
            configDatabase(req, res, path.substr(configNode.size()));
            return;
        }
        if (path.rfind("/Aplicativo/", 0) == 0) {
            res.status = 200;
            res.set_content("null", "application/json; charset=utf-8");
            return;
        }
        if (path.rfind("/updates/", 0) == 0 && req.method == "GET") {
            // The fixed offsets strip each prefix: 9 for "/updates/", 8 for "/images/" and
            // "/qrcode/", and 10 for "/cobranca/".
            updateDownload(res, path.substr(9));
            return;
        }
        if (path.rfind("/images/", 0) == 0 && req.method == "GET") {
            image(res, path.substr(8));
            return;
        }
        if (path.rfind("/qrcode/", 0) == 0 && req.method == "GET") {
            std::string name = path.substr(8);
            // Only a charge id followed by .png is served: "/qrcode/123.png" asks for charge 123.
            // An empty PNG from the platform also answers 404.
            auto id = name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0
                          ? ParseChargeId(name.substr(0, name.size() - 4))
                          : std::nullopt;
            const std::string png = id ? platform.qrPng(*id) : std::string();
            if (png.empty()) {
                notFound(res);
                return;
            }
            res.set_content(png, "image/png");
            return;
        }
        if (path.rfind("/cobranca/", 0) == 0 && req.method == "GET") {
            auto id = ParseChargeId(path.substr(10));
            auto summary = id ? platform.chargeSummary(*id) : std::nullopt;
            if (!summary) {
                notFound(res);
                return;
            }
            res.set_content(ChargePage(resources / "sandbox" / "pages", *summary),
                            "text/html; charset=utf-8");
            return;
        }
        // /app and every path below it get the same portal page.
        if ((path == "/app" || path.rfind("/app/", 0) == 0) && req.method == "GET") {
            res.set_content(PortalPage(resources / "sandbox" / "pages"), "text/html; charset=utf-8");
            return;
        }
        notFound(res);
    }

    // Publishes `record` under `version`. With a `file`, its bytes are served as the download and
    // the record gets their address and SHA-256 unless it names its own. The record is signed with
    // the sandbox's update key unless it names its own "assinatura" (a test's unsigned or
    // badly signed record).
    bool publish(int version, Value record, const std::string& file, std::string* error) {
        // The file is read before the lock is taken, so a slow read holds up no request.
        std::optional<UpdateFile> download;
        if (!file.empty()) {
            const std::optional<std::string> bytes = ReadBytes(file);
            if (!bytes) {
                *error = "Não foi possível ler o arquivo " + file + ".";
                return false;
            }
            download = UpdateFile{std::filesystem::path(file).filename().string(), *bytes};
            // url and sha256 are added before signing so the signature covers them; a record that
            // names its own keeps its values.
            if (!record.find("url")) {
                record.add("url", baseUrl() + "/updates/" + std::to_string(version) + "/" + download->name);
            }
            if (!record.find("sha256")) {
                record.add("sha256", Sha256Hex(download->bytes));
            }
        }
        // A record carrying its own assinatura still has versao replaced by version, but its
        // signature is kept as sent.
        if (!record.find("assinatura")) {
            record = SignedUpdateRecord(std::move(record), version, resources);
        } else {
            record.remove("versao");
            record.add("versao", std::to_string(version));
        }
        // Publishing the same version again replaces its record, and a publish without a file
        // removes that version's download.
        std::lock_guard lock(mutex);
        updates[version] = std::move(record);
        if (download) {
            updateFiles[version] = std::move(*download);
        } else {
            updateFiles.erase(version);
        }
        return true;
    }

    void updateDownload(httplib::Response& res, const std::string& relative) {
        const std::size_t slash = relative.find('/');
        // relative has the form <version>/<name>: "12/app.zip" serves the bytes published for
        // version 12 only if that file was named app.zip. A missing slash, an unknown version or
        // another name answers 404.
        const auto version = ParseInt32(relative.substr(0, slash));
        std::lock_guard lock(mutex);
        const auto it = version ? updateFiles.find(*version) : updateFiles.end();
        if (slash == std::string::npos || it == updateFiles.end() ||
            relative.substr(slash + 1) != it->second.name) {
            res.status = 404;
            res.set_content("Not Found", "text/plain");
            return;
        }
        // The lock is held while the bytes are copied into the response, so a concurrent publish
        // cannot swap them mid-copy.
        res.set_content(it->second.bytes, "application/octet-stream");
    }

    static void notFound(httplib::Response& res) {
        res.status = 404;
        res.set_content("Not Found", "text/plain");
    }

    // Documents under the product node; what is not there answers the text null, as the real
    // service does.
    void configDatabase(const httplib::Request& req, httplib::Response& res, const std::string& relative) {
        // null is set first so that every early return below answers it. Only GET paths ending in
        // .json with a non-empty name go further.
        res.status = 200;
        res.set_content("null", "application/json; charset=utf-8");
        if (req.method != "GET" || relative.size() <= 5 ||
            relative.compare(relative.size() - 5, 5, ".json") != 0) {
            return;
        }
        const std::string key = relative.substr(0, relative.size() - 5);
        std::vector<std::string> parts;
        // The key is split on '/', so "a/b.json" gives the parts a and b. A leading, doubled or
        // trailing slash makes an empty part, which fails IsPlainName below and so answers null.
        for (std::size_t start = 0;;) {
            const std::size_t slash = key.find('/', start);
            parts.push_back(key.substr(start, slash - start));
            if (slash == std::string::npos) {
                break;
            }
            start = slash + 1;
        }
        for (const std::string& part : parts) {
            if (!IsPlainName(part)) {
                return;
            }
        }
        // Exactly two parts, the platform name and a number, ask for a published update; an
        // unpublished version falls through to the files.
        if (parts.size() == 2 && parts[0] == PlatformName()) {
            if (auto version = ParseInt32(parts[1])) {
                std::lock_guard lock(mutex);
                if (auto it = updates.find(*version); it != updates.end()) {
                    res.set_content(json::WriteCompact(it->second), "application/json; charset=utf-8");
                    return;
                }
            }
        }
        // Other keys map to files: the parts a and b read resources/configdb/a/b.json. A file that
        // fails to parse leaves the null answer.
        std::filesystem::path file = resources / "configdb";
        for (const std::string& part : parts) {
            file /= part;
        }
        file += ".json";
        std::error_code error;
        if (std::filesystem::is_regular_file(file, error)) {
            // Compact, as the real service answers: the initial database record must be exactly
            // a quoted string, with no line break after it.
            if (auto document = json::Parse(ReadTextFile(file))) {
                res.set_content(json::WriteCompact(*document), "application/json; charset=utf-8");
            }
        }
    }

    void image(httplib::Response& res, const std::string& name) {
        std::error_code error;
        const std::filesystem::path file = resources / "images" / name;
        // The name is checked before it reaches the file system. Anything not ending in .svg or
        // .png is served as raw bytes.
        if (!IsPlainName(name) || !std::filesystem::is_regular_file(file, error)) {
            notFound(res);
            return;
        }
        const char* type = "application/octet-stream";
        if (name.ends_with(".svg")) {
            type = "image/svg+xml";
        } else if (name.ends_with(".png")) {
            type = "image/png";
        }
        res.set_content(ReadBinaryFile(file), type);
    }

    // ------------------------------------------------------------------------------------------
    // Control routes

    void control(const httplib::Request& req, httplib::Response& res) {
        const std::string& path = req.path;
        // A form post comes from the payer page and ends in a redirect; JSON posts get JSON
        // answers.
        const bool form =
            req.get_header_value("Content-Type").rfind("application/x-www-form-urlencoded", 0) == 0;
        if (path == "/" && req.method == "GET") {
            res.set_content(PayerPage(resources / "sandbox" / "pages", platform.chargeSummaries()),
                            "text/html; charset=utf-8");
            return;
        }
        if (req.method == "POST" &&
            (path.rfind("/sandbox/pay/", 0) == 0 || path.rfind("/sandbox/refund/", 0) == 0)) {
            const bool paying = path.rfind("/sandbox/pay/", 0) == 0;
            // 13 and 16 are the lengths of "/sandbox/pay/" and "/sandbox/refund/". A tail that is
            // not a charge id leaves id empty, and the call fails below.
            auto id = ParseChargeId(path.substr(paying ? 13 : 16));
            std::optional<Value> payer;
            // A non-form, non-empty body describes the payer and must be a JSON object. It is
            // checked on refunds too, but used only when paying.
            if (!form && !Trim(req.body).empty()) {
                payer = json::Parse(req.body);
                if (!payer || !payer->isObject()) {
                    SendJson(res, 400,
                             Envelope("erro", "Requisição inválida: o corpo não é um objeto JSON válido."));
                    return;
                }
            }
            std::string error = "Cobrança não encontrada.";
            // error starts with the not-found text, which remains when the id does not parse; the
            // platform calls may overwrite it.
            const bool done = id && (paying ? platform.pay(*id, payer ? &*payer : nullptr, &error)
                                            : platform.refund(*id, &error));
            // Form posts redirect whether or not the payment or refund worked, so failures are not
            // reported there.
            if (form) {
                // From the payer page: back to the list.
                res.status = 303;
                res.set_header("Location", "/");
                return;
            }
            if (!done) {
                SendJson(res, 400, Envelope("erro", error));
                return;
            }
            Value body = Envelope("sucesso");
            Value registros = Value::Array();
            // The answered record is the charge as it stands after the change; a charge that
            // cannot be read back gives an empty list.
            if (auto record = platform.chargeRecord(*id)) {
                registros.push(std::move(*record));
            }
            body.add("registros", std::move(registros));
            SendJson(res, 200, body);
            return;
        }
        if (path == "/sandbox/requests" && req.method == "GET") {
            SendJson(res, 200, requestsJson());
            return;
        }
        if (path == "/sandbox/requests" && req.method == "DELETE") {
            // Both lists are cleared together so they stay aligned, while lastSequence keeps
            // counting.
            std::lock_guard lock(mutex);
            recorded.clear();
            recordedSequence.clear();
            SendJson(res, 200, Envelope("sucesso"));
            return;
        }
        if (path == "/sandbox/faults" && req.method == "POST") {
            addFaults(req.body, res);
            return;
        }
        if (path == "/sandbox/faults" && req.method == "DELETE") {
            std::lock_guard lock(mutex);
            faults.clear();
            SendJson(res, 200, Envelope("sucesso"));
            return;
        }
        if (path == "/sandbox/reset" && req.method == "POST") {
            resetAll();
            SendJson(res, 200, Envelope("sucesso"));
            return;
        }
        if (path == "/sandbox/publish-update" && req.method == "POST") {
            // version is read through JsonGetString and must parse as an integer above zero. file
            // is optional; without it the update is published with no download.
            auto body = json::Parse(req.body);
            const Value* record = body ? body->find("record") : nullptr;
            const auto version = body ? ParseInt32(JsonGetString(&*body, "version")) : std::nullopt;
            if (!record || !record->isObject() || !version || *version <= 0) {
                SendJson(res, 400, Envelope("erro", "Informe \"version\" (número) e \"record\" (objeto)."));
                return;
            }
            std::string error;
            if (!publish(*version, *record, JsonGetString(&*body, "file"), &error)) {
                SendJson(res, 400, Envelope("erro", error));
                return;
            }
            SendJson(res, 200, Envelope("sucesso"));
            return;
        }
        if (path == "/sandbox/next-charge-id" && req.method == "POST") {
            auto body = json::Parse(req.body);
            const auto id = body ? ParseChargeId(JsonGetString(&*body, "fmp_idpk")) : std::nullopt;
            // setNextChargeId decides whether the number is acceptable; its refusal and an
            // unparsable value give the same 400.
            if (!id || !platform.setNextChargeId(*id)) {
                SendJson(
                    res, 400,
                    Envelope("erro", "Informe \"fmp_idpk\": um número acima de toda cobrança existente."));
                return;
            }
            SendJson(res, 200, Envelope("sucesso"));
            return;
        }
        if (path == "/sandbox/set-password" && req.method == "POST") {
            auto body = json::Parse(req.body);
            const std::string email = body ? JsonGetString(&*body, "email") : std::string();
            const std::string senha = body ? JsonGetString(&*body, "senha") : std::string();
            // An empty password is refused before the platform is asked; a false answer from
            // setPassword, for whatever reason, gives the same 400.
            if (senha.empty() || !platform.setPassword(email, senha)) {
                SendJson(res, 400, Envelope("erro", "Informe \"email\" de um usuário e a nova \"senha\"."));
                return;
            }
            SendJson(res, 200, Envelope("sucesso"));
            return;
        }
        if (path == "/sandbox/expire-tokens" && req.method == "POST") {
            platform.expireTokens();
            SendJson(res, 200, Envelope("sucesso"));
            return;
        }
        notFound(res);
    }

    Value requestsJson() const {
        Value list = Value::Array();
        std::lock_guard lock(mutex);
        for (const RecordedRequest& r : recorded) {
            Value entry = Value::Object();
            entry.add("method", r.method);
            entry.add("path", r.path);
            entry.add("query", r.query);
            entry.add("received_ms", r.receivedMs);
            entry.add("answered_ms", r.answeredMs);
            Value headers = Value::Object();
            for (const auto& [name, value] : r.headers) {
                // Header values that are not valid UTF-8 are read as Windows-1252, so the JSON
                // stays valid text.
                headers.add(name, utf8::IsValid(value) ? value : utf8::FromWindows1252(value));
            }
            entry.add("headers", std::move(headers));
            // A body that is not valid UTF-8 goes out as body_base64 instead of body, so binary
            // uploads come back byte for byte.
            if (utf8::IsValid(r.body)) {
                entry.add("body", r.body);
            } else {
                entry.add("body_base64", EncodeBase64Bytes(r.body));
            }
            list.push(std::move(entry));
        }
        return list;
    }

    void addFaults(const std::string& text, httplib::Response& res) {
        auto body = json::Parse(text);
        std::vector<Value> items;
        // A single object or an array is accepted; an empty array is refused just like anything
        // else.
        if (body && body->isArray()) {
            items = body->items();
        } else if (body && body->isObject()) {
            items.push_back(*body);
        }
        if (items.empty()) {
            SendJson(res, 400, Envelope("erro", "Requisição inválida: informe a falha como objeto JSON."));
            return;
        }
        std::vector<Fault> parsed;
        for (const Value& item : items) {
            Fault fault;
            auto kind = FaultKindFromText(JsonGetString(&item, "kind"));
            fault.pathPrefix = JsonGetString(&item, "match");
            // Validation is all or nothing: one bad item refuses the whole request before any
            // fault is stored.
            if (!kind || fault.pathPrefix.empty() || fault.pathPrefix.front() != '/') {
                SendJson(
                    res, 400,
                    Envelope("erro",
                             "Falha inválida: \"match\" (prefixo de caminho) e \"kind\" "
                             "(timeout, close, 500, malformed, 401, empty, refuse, lost, other-amount) são "
                             "obrigatórios."));
                return;
            }
            fault.kind = *kind;
            fault.method = JsonGetString(&item, "method");
            fault.message = JsonGetString(&item, "message");
            // count is set only when the member is present; otherwise Fault's own default stays.
            if (item.find("count")) {
                fault.count = JsonGetInteger(&item, "count");
            }
            // delay_ms is read first and delay second, so delay wins when both are given; negative
            // delays become 0.
            for (const char* key : {"delay_ms", "delay"}) {
                if (item.find(key)) {
                    fault.delayMs = std::max(0, JsonGetInteger(&item, key));
                }
            }
            // Items with a count of 0 pass validation but are not stored.
            if (fault.count == 0) {
                continue;
            }
            parsed.push_back(std::move(fault));
        }
        // New faults go after the existing ones, so an older fault on an overlapping prefix is
        // still taken first.
        std::lock_guard lock(mutex);
        faults.insert(faults.end(), parsed.begin(), parsed.end());
        SendJson(res, 200, Envelope("sucesso"));
    }

    void resetAll() {
        // The platform is reset outside the lock; the server's own lists, including published
        // updates and downloads, are then emptied together under it.
        platform.reset();
        std::lock_guard lock(mutex);
        faults.clear();
        updates.clear();
        updateFiles.clear();
        recorded.clear();
        recordedSequence.clear();
    }
};

SandboxServer::SandboxServer(Options options) : impl_(std::make_unique<Impl>(std::move(options))) {}

// stop() joins both threads before Impl is freed.
SandboxServer::~SandboxServer() {
    stop();
}

void SandboxServer::start() {
    Impl& d = *impl_;
    if (d.started) {
        return;
    }
    // A client that goes away mid-answer must not kill the process that hosts the sandbox.
    std::signal(SIGPIPE, SIG_IGN);
    // Requests run on a pool of 12 worker threads. Idle keep-alive connections close after 3
    // seconds, and bodies are limited to 16 MiB.
    d.server.new_task_queue = [] { return new httplib::ThreadPool(12); };
    d.server.set_keep_alive_timeout(3);
    d.server.set_payload_max_length(16 * 1024 * 1024);
    // Every listed method on every path goes to the same handler; the routing is done by
    // Impl::handle.
    auto handler = [&d](const httplib::Request& req, httplib::Response& res) { d.handle(req, res); };
    d.server.Get(".*", handler);
    d.server.Post(".*", handler);
    d.server.Put(".*", handler);
    d.server.Patch(".*", handler);
    d.server.Delete(".*", handler);
    d.server.Options(".*", handler);
    // Port 0 asks for any free loopback port. A failed bind on a fixed port becomes -1 and then an
    // exception, which leaves started false and starts no threads.
    if (d.options.port == 0) {
        d.port = d.server.bind_to_any_port("127.0.0.1");
    } else if (d.server.bind_to_port("127.0.0.1", d.options.port)) {
        d.port = d.options.port;
    } else {
        d.port = -1;
    }
    if (d.port <= 0) {
        throw std::runtime_error("sandbox: cannot listen on 127.0.0.1:" + std::to_string(d.options.port));
    }
    // The platform learns its address only now, once the real port is known.
    d.platform.setBaseUrl(d.baseUrl());
    {
        std::lock_guard lock(d.mutex);
        d.stopping = false;
    }
    // Both threads capture d by reference, which is why stop() must join them.
    d.listener = std::thread([&d] { d.server.listen_after_bind(); });
    d.ticker = std::thread([&d] {
        while (true) {
            {
                std::unique_lock lock(d.mutex);
                // The ticker wakes every 100 ms so the platform can pay due charges, and returns
                // as soon as stopping is set.
                if (d.wake.wait_for(lock, std::chrono::milliseconds(100), [&] { return d.stopping; })) {
                    return;
                }
            }
            d.platform.payDue();
        }
    });
    // The socket already accepts connections; wait until the loop runs so stop() cannot race it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!d.server.is_running() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // start returns after about five seconds at most even if the loop never reports running;
    // started is set either way.
    d.started = true;
}

void SandboxServer::stop() {
    Impl& d = *impl_;
    if (!d.started) {
        return;
    }
    {
        // stopping is set under the lock so no waiter misses it between checking and sleeping.
        std::lock_guard lock(d.mutex);
        d.stopping = true;
    }
    d.wake.notify_all();
    // server.stop() makes listen_after_bind return, so the listener thread can be joined.
    d.server.stop();
    if (d.listener.joinable()) {
        d.listener.join();
    }
    if (d.ticker.joinable()) {
        d.ticker.join();
    }
    d.started = false;
}

int SandboxServer::port() const {
    return impl_->port;
}

std::string SandboxServer::baseUrl() const {
    return impl_->baseUrl();
}

std::vector<RecordedRequest> SandboxServer::requests() const {
    std::lock_guard lock(impl_->mutex);
    // The copy is taken under the lock, so callers may read it while requests keep arriving.
    return impl_->recorded;
}

void SandboxServer::clearRequests() {
    std::lock_guard lock(impl_->mutex);
    impl_->recorded.clear();
    impl_->recordedSequence.clear();
}

bool SandboxServer::pay(std::int64_t idpk, const Value* payer, std::string* error) {
    return impl_->platform.pay(idpk, payer, error);
}

bool SandboxServer::refund(std::int64_t idpk, std::string* error) {
    return impl_->platform.refund(idpk, error);
}

std::optional<Value> SandboxServer::charge(std::int64_t idpk) const {
    return impl_->platform.chargeRecord(idpk);
}

void SandboxServer::addFault(Fault fault) {
    // A count of 0 is dropped, as in the faults route.
    if (fault.count == 0) {
        return;
    }
    std::lock_guard lock(impl_->mutex);
    impl_->faults.push_back(std::move(fault));
}

void SandboxServer::clearFaults() {
    std::lock_guard lock(impl_->mutex);
    impl_->faults.clear();
}

void SandboxServer::reset() {
    impl_->resetAll();
}

void SandboxServer::publishUpdate(int versionNumber, Value record) {
    std::string error;
    // Without a file, publish has nothing that can fail, so the error is discarded.
    impl_->publish(versionNumber, std::move(record), {}, &error);
}

bool SandboxServer::publishUpdate(int versionNumber, Value record, const std::filesystem::path& file,
                                  std::string* error) {
    std::string ignored;
    // error may be null; the message then goes to a local string and only the result is returned.
    return impl_->publish(versionNumber, std::move(record), file.string(),
                          error != nullptr ? error : &ignored);
}

void SandboxServer::setTokenLifetimeMinutes(int minutes) {
    impl_->platform.setTokenLifetimeMinutes(minutes);
}

bool SandboxServer::setNextChargeId(std::int64_t idpk) {
    return impl_->platform.setNextChargeId(idpk);
}

void SandboxServer::expireTokens() {
    impl_->platform.expireTokens();
}

std::string SandboxServer::issueToken(const std::string& email) {
    return impl_->platform.issueToken(email);
}

bool SandboxServer::setPassword(const std::string& email, const std::string& senha) {
    return impl_->platform.setPassword(email, senha);
}

}  // namespace quenbal::sandbox
