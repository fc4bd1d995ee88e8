/*
 * Exercises TApi, the HTTP transport, in its three variants against local servers. It covers the
 * headers sent, the events each status raises, bodies, multipart uploads, downloads, time-outs,
 * connection reuse and TLS checks. Most tests loop over kVariants and build a fresh instance per
 * case with MakeApi, so one case's queued headers or events never reach another. EventLog turns
 * every callback into a string in the order it is raised, so comparing a whole list checks both
 * what was raised and its order. RefusingPort, RawHttpServer with drop, and slow HttpFixture
 * routes produce the failures in which no answer comes.
 */
#include "client/communication.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <thread>

#include "common/endpoints.h"
#include "common/json.h"
#include "common/json_helpers.h"
#include "tests/client/support/http_fixture.h"
#include "tests/support/temp_dir.h"

namespace talvenor::api {
namespace {

using quenbal::test::Answer;
using quenbal::test::HttpFixture;
using quenbal::test::RawAnswer;
using quenbal::test::RawHttpServer;
using quenbal::test::RecordedRequest;
using quenbal::test::TempDir;
using namespace std::chrono_literals;

constexpr TApiVariant kVariants[] = {TApiVariant::Firebase, TApiVariant::Platform, TApiVariant::Resource};

// Used only for SCOPED_TRACE labels; the final return covers values outside the enum.
const char* Name(TApiVariant variant) {
    switch (variant) {
        case TApiVariant::Firebase:
            return "Firebase";
        case TApiVariant::Platform:
            return "Platform";
        case TApiVariant::Resource:
            return "Resource";
    }
    return "?";
}

// The second number is the same for every test. The response time-out defaults to 10000, and tests
// that want a quick failure pass 300.
std::shared_ptr<TApi> MakeApi(TApiVariant variant, std::string authorization = "",
                              int responseTimeout = 10000) {
    return TApi::New(variant, std::move(authorization), 5000, responseTimeout);
}

// Every event of an instance, in the order raised.
struct EventLog {
    // Communication entries read "communication <code> <text> | <data>", with "<no response>" when
    // no response object came.
    std::vector<std::string> entries;

    // Each callback captures this, so the log must outlive every request on the instance; every
    // test keeps both in one scope.
    void attach(TApi& api) {
        api.SetOnUnauthorized([this] { entries.push_back("unauthorized"); });
        api.SetOnCommunicationError([this](IResponsePtr response, int code, const std::string& text) {
            entries.push_back("communication " + std::to_string(code) + " " + text + " | " +
                              (response ? response->GetResponseData() : "<no response>"));
        });
        api.SetOnResourceInternalError([this](const std::string&) { entries.push_back("internal"); });
        api.SetOnResourceCommunicationError(
            [this](int code, const std::string& text, const std::string& error) {
                entries.push_back("resource " + std::to_string(code) + " " + text + " | " + error);
            });
    }
};

// A loopback port that refuses connections: bound, never listening.
class RefusingPort {
  public:
    // Binding to port 0 lets the system choose a free loopback port, and getsockname reads it
    // back. listen is never called, so connecting to the port is refused for as long as the socket
    // stays open.
    RefusingPort() {
        socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        ::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
    }
    // Closing frees the port only when the test is done with it.
    ~RefusingPort() { ::close(socket_); }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

  private:
    int socket_ = -1;
    int port_ = 0;
};

// Sets the process-wide endpoints for one test.
class ScopedEndpoints {
  public:
    // The endpoints are saved on construction and restored on destruction, so a test that fails
    // halfway still puts them back.
    explicit ScopedEndpoints(const quenbal::Endpoints& endpoints) : saved_(quenbal::CurrentEndpoints()) {
        quenbal::SetCurrentEndpoints(endpoints);
    }
    ~ScopedEndpoints() { quenbal::SetCurrentEndpoints(saved_); }

  private:
    quenbal::Endpoints saved_;
};

// Expects exactly one request. With none, it returns an empty record, so the checks after it fail
// instead of reading past the end.
RecordedRequest Only(const HttpFixture& server) {
    const auto seen = server.requests();
    EXPECT_EQ(seen.size(), 1u);
    return seen.empty() ? RecordedRequest{} : seen.back();
}

// ---- headers ----

TEST(TransportHeaders, DefaultsOnlyWhenNothingIsQueued) {
    // Content-Type, Accept and the stored authorization go out only when nothing is queued. Once a
    // header is queued, only queued headers are sent, and a queued Authorization replaces the
    // stored one rather than adding a second.
    for (const TApiVariant variant : kVariants) {
        SCOPED_TRACE(Name(variant));
        HttpFixture server;
        server.on("/x", {.body = "{}"});
        const auto api = MakeApi(variant, "Bearer stored");
        const quenbal::json::Value body = quenbal::json::Value::Object();

        ASSERT_TRUE(api->Post(server.url("/x"), &body));
        RecordedRequest seen = Only(server);
        EXPECT_EQ(seen.header("Content-Type"), "application/json");
        EXPECT_EQ(seen.header("Accept"), "application/json");
        EXPECT_EQ(seen.header("Authorization"), "Bearer stored");  // as stored, no scheme added
        EXPECT_TRUE(seen.header("User-Agent").starts_with("Quenbal/"));

        server.clearRequests();
        api->HeaderCustomAdd("Authorization", "Bearer queued");
        ASSERT_TRUE(api->Post(server.url("/x"), &body));
        seen = Only(server);
        EXPECT_EQ(seen.headerCount("Authorization"), 1u);
        EXPECT_EQ(seen.header("Authorization"), "Bearer queued");
        EXPECT_FALSE(seen.hasHeader("Content-Type"));
        EXPECT_FALSE(seen.hasHeader("Accept"));
        EXPECT_EQ(seen.body, "{}");
    }
}

TEST(TransportHeaders, PlatformForgetsTheQueueAfterEveryRequestOthersKeepIt) {
    // Platform empties its queue after each request, so the second GET falls back to the default
    // Accept and Header() is empty. The other variants keep sending the same queue and list it as
    // name=value.
    RefusingPort refusing;
    for (const TApiVariant variant : kVariants) {
        SCOPED_TRACE(Name(variant));
        HttpFixture server;
        const auto api = MakeApi(variant);
        api->HeaderCustom("X-Empresa", "7")->HeaderCustom("X-Filial", "2");
        api->Get(server.url("/a"));
        api->Get(server.url("/b"));
        const auto seen = server.requests();
        ASSERT_EQ(seen.size(), 2u);
        EXPECT_EQ(seen[0].header("X-Empresa"), "7");
        EXPECT_EQ(seen[0].header("X-Filial"), "2");
        EXPECT_FALSE(seen[0].hasHeader("Accept"));
        if (variant == TApiVariant::Platform) {
            EXPECT_FALSE(seen[1].hasHeader("X-Empresa"));
            EXPECT_EQ(seen[1].header("Accept"), "application/json");
            EXPECT_TRUE(api->Header().empty());
        } else {
            EXPECT_EQ(seen[1].header("X-Empresa"), "7");
            EXPECT_FALSE(seen[1].hasHeader("Accept"));
            EXPECT_EQ(api->Header(), (std::vector<std::string>{"X-Empresa=7", "X-Filial=2"}));
        }
    }
    // A request that fails without an answer clears the platform's queue as well.
    HttpFixture server;
    const auto platform = MakeApi(TApiVariant::Platform);
    platform->HeaderCustomAdd("Authorization", "Bearer old");
    // The refused connection throws TransportError; afterwards the queue is empty and the next
    // request carries no Authorization.
    EXPECT_THROW(platform->Get(refusing.url("/x")), TransportError);
    EXPECT_TRUE(platform->Header().empty());
    platform->Get(server.url("/x"));
    EXPECT_FALSE(Only(server).hasHeader("Authorization"));
}

TEST(TransportHeaders, QueueingRules) {
    HttpFixture server;
    const auto api = MakeApi(TApiVariant::Platform);
    // A header with an empty value or an empty name is dropped without error, so these two calls
    // queue nothing.
    api->HeaderCustom("X-Vazio", "");
    api->HeaderCustom("", "valor");
    EXPECT_TRUE(api->Header().empty());
    // Only the first "=" separates name and value.
    api->HeaderCustomAdd("X-Assinatura", "a=b==c");
    api->Get(server.url("/x"));
    const RecordedRequest seen = Only(server);
    EXPECT_EQ(seen.header("X-Assinatura"), "a=b==c");
    EXPECT_FALSE(seen.hasHeader("X-Vazio"));

    // A line break in a header would add headers of its own; it is refused and nothing is queued.
    EXPECT_THROW(api->HeaderCustomAdd("Authorization", "Bearer x\r\nX-Injetado: 1"), std::invalid_argument);
    EXPECT_THROW(api->HeaderCustomAdd("X-A\nB", "1"), std::invalid_argument);
    EXPECT_TRUE(api->Header().empty());
}

// Three threads share one instance. Each queues X-Thread and then sends a GET whose query carries
// the same number, 15 times over. Every one of the 45 recorded requests must carry exactly one
// X-Thread, equal to its own query, so no request picks up a header another thread queued.
TEST(TransportHeaders, ConcurrentRequestsOnOneInstanceKeepTheirOwnHeaders) {
    HttpFixture server;
    server.on("/x", {.body = "ok", .delay = 2ms});
    const auto api = MakeApi(TApiVariant::Platform);
    constexpr int kThreads = 3;
    constexpr int kRequests = 15;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kRequests; ++i) {
                api->HeaderCustomAdd("X-Thread", std::to_string(t));
                api->Get(server.url("/x?t=" + std::to_string(t)));
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    const auto seen = server.requests();
    ASSERT_EQ(seen.size(), static_cast<std::size_t>(kThreads * kRequests));
    for (const RecordedRequest& request : seen) {
        EXPECT_EQ(request.headerCount("X-Thread"), 1u);
        EXPECT_EQ("t=" + request.header("X-Thread"), request.query);
        EXPECT_FALSE(request.hasHeader("Accept"));
    }
}

// ---- status handling ----

TEST(TransportStatus, PlatformEventsByStatusLine) {
    // 401 raises unauthorized whatever its text, and so does 403 when its text is Unauthorized.
    // Every status but 200, including 201 and 204, then raises a communication event with the
    // code, the text and the body. The response is returned in every case.
    struct Case {
        const char* statusLine;
        std::vector<std::string> events;
    };
    const Case cases[] = {
        {"HTTP/1.1 200 OK", {}},
        {"HTTP/1.1 401 Unauthorized", {"unauthorized", "communication 401 Unauthorized | corpo"}},
        {"HTTP/1.1 401", {"unauthorized", "communication 401  | corpo"}},
        {"HTTP/1.1 403 Unauthorized", {"unauthorized", "communication 403 Unauthorized | corpo"}},
        {"HTTP/1.1 403 Forbidden", {"communication 403 Forbidden | corpo"}},
        {"HTTP/1.1 201 Created", {"communication 201 Created | corpo"}},
        {"HTTP/1.1 204 No Content", {"communication 204 No Content | "}},
        {"HTTP/1.1 500 Internal Server Error", {"communication 500 Internal Server Error | corpo"}},
    };
    RawHttpServer server;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statusLine);
        // 204 is served without a body, so its entry ends in an empty body.
        const bool noContent = std::string(c.statusLine).find("204") != std::string::npos;
        server.setAnswer({.statusLine = c.statusLine, .body = noContent ? "" : "corpo"});
        const auto api = MakeApi(TApiVariant::Platform);
        EventLog events;
        events.attach(*api);
        const IResponsePtr response = api->Get(server.url("/x"));
        ASSERT_TRUE(response);
        ASSERT_TRUE(response->GetResponse());
        EXPECT_EQ(response->GetResponseData(), noContent ? "" : "corpo");
        EXPECT_EQ(events.entries, c.events);
    }
}

TEST(TransportStatus, ResourceEventsByStatus) {
    // Resource raises no event for 2xx. For 404 and 500 on a GET, the last field is "Endpoint: "
    // followed by the address.
    struct Case {
        int status;
        bool postJson;
        std::string expected;  // empty: no event
    };
    HttpFixture server;
    const std::string url = server.url("/pix/qrcode.png");
    const Case cases[] = {
        {200, false, ""},
        {201, false, ""},
        {204, false, ""},
        {404, false, "resource 404 Not Found | Endpoint: " + url},
        {500, false, "resource 500 Internal Server Error | Endpoint: " + url},
        // The posts that carry a body report the answer's body instead of the address.
        {404, true, "resource 404 Not Found | pagina de erro"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + (c.postJson ? " post" : " get"));
        server.on("/pix/qrcode.png", {.status = c.status, .body = c.status == 204 ? "" : "pagina de erro"});
        const auto api = MakeApi(TApiVariant::Resource);
        EventLog events;
        events.attach(*api);
        const quenbal::json::Value body = quenbal::json::Value::Object();
        const IResponsePtr response = c.postJson ? api->Post(url, &body) : api->Get(url);
        ASSERT_TRUE(response);
        EXPECT_EQ(response->GetResponse()->StatusCode, c.status);
        EXPECT_EQ(events.entries, c.expected.empty() ? std::vector<std::string>{} : std::vector{c.expected});
    }
}

// Firebase returns the 401 with its status, text and body, and raises no event.
TEST(TransportStatus, FirebaseReturnsEveryAnswerWithoutEvents) {
    HttpFixture server;
    server.on("/x.json", {.status = 401, .body = "null"});
    const auto api = MakeApi(TApiVariant::Firebase);
    EventLog events;
    events.attach(*api);
    const IResponsePtr response = api->Get(server.url("/x.json"));
    ASSERT_TRUE(response);
    EXPECT_EQ(response->GetResponse()->StatusCode, 401);
    EXPECT_EQ(response->GetResponse()->StatusText, "Unauthorized");
    EXPECT_EQ(response->GetResponseData(), "null");
    EXPECT_TRUE(events.entries.empty());
}

TEST(TransportFailures, NoAnswerThrowsOrIsReportedByVariant) {
    // A refused connection and a server that closes without answering both count as no answer.
    // Resource returns null and raises only its internal event; Firebase and Platform throw
    // TransportError and raise nothing.
    RefusingPort refusing;
    RawHttpServer dropping;
    dropping.setAnswer({.drop = true});
    const std::string urls[] = {refusing.url("/x"), dropping.url("/x")};
    for (const std::string& url : urls) {
        for (const TApiVariant variant : kVariants) {
            SCOPED_TRACE(url + " " + Name(variant));
            const auto api = MakeApi(variant);
            EventLog events;
            events.attach(*api);
            if (variant == TApiVariant::Resource) {
                EXPECT_EQ(api->Get(url), nullptr);
                EXPECT_EQ(events.entries, std::vector<std::string>{"internal"});
            } else {
                EXPECT_THROW(api->Get(url), TransportError);
                EXPECT_TRUE(events.entries.empty());
            }
        }
    }
}

// ---- bodies ----

TEST(TransportBodies, EachOperationSendsItsMethodAndBody) {
    quenbal::json::Value object = quenbal::json::Value::Object();
    object.add("nome", "Ação ç").add("valor", quenbal::json::Value::RawNumber("12.50")).add("linha", "a\nb");
    const TextBody text{"texto bruto çã\r\n"};
    // The lines are joined with nothing in between, and the CR LF inside a line is expected to be
    // dropped, so the three pieces arrive as {"a":1,"b":2}.
    const std::vector<std::string> lines{"{\"a\":", "1,\r\n\"b\"", ":2}"};
    const std::string json = R"({"nome":"A\u00E7\u00E3o \u00E7","valor":12.50,"linha":"a\u000Ab"})";

    struct Case {
        const char* name;
        std::function<IResponsePtr(TApi&, const std::string&)> call;
        const char* method;
        std::string body;
    };
    const Case cases[] = {
        {"post json", [&](TApi& api, const std::string& url) { return api.Post(url, &object); }, "POST",
         json},
        {"put json", [&](TApi& api, const std::string& url) { return api.Put(url, &object); }, "PUT", json},
        {"patch json", [&](TApi& api, const std::string& url) { return api.Patch(url, &object); }, "PATCH",
         json},
        {"post nothing",
         [](TApi& api, const std::string& url) {
             // The cast selects the JSON overload; a null pointer posts an empty body.
             return api.Post(url, static_cast<const quenbal::json::Value*>(nullptr));
         },
         "POST", ""},
        {"post text", [&](TApi& api, const std::string& url) { return api.Post(url, &text); }, "POST",
         text.text},
        {"put text", [&](TApi& api, const std::string& url) { return api.Put(url, &text); }, "PUT",
         text.text},
        {"patch text", [&](TApi& api, const std::string& url) { return api.Patch(url, &text); }, "PATCH",
         text.text},
        {"post lines", [&](TApi& api, const std::string& url) { return api.Post(url, &lines); }, "POST",
         "{\"a\":1,\"b\":2}"},
        {"get", [](TApi& api, const std::string& url) { return api.Get(url); }, "GET", ""},
        {"delete", [](TApi& api, const std::string& url) { return api.Delete(url); }, "DELETE", ""},
    };
    HttpFixture server;
    server.on("/r", {.body = R"({"status":"sucesso"})"});
    const auto api = MakeApi(TApiVariant::Platform);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.clearRequests();
        const IResponsePtr response = c.call(*api, server.url("/r?id=1"));
        ASSERT_TRUE(response);
        EXPECT_EQ(response->GetResponseData(), R"({"status":"sucesso"})");
        const RecordedRequest seen = Only(server);
        EXPECT_EQ(seen.method, c.method);
        EXPECT_EQ(seen.query, "id=1");
        EXPECT_EQ(seen.body, c.body);
        // No body may contain a NUL byte.
        EXPECT_TRUE(std::all_of(seen.body.begin(), seen.body.end(), [](char ch) { return ch != 0; }));
        // For methods that carry a body, Content-Length must equal the byte count, so each
        // accented character counts as its UTF-8 bytes.
        if (std::string(c.method) != "GET" && std::string(c.method) != "DELETE") {
            EXPECT_EQ(seen.header("Content-Length"), std::to_string(c.body.size()));
        }
    }
}

TEST(TransportBodies, MultipartFormsAsTheServerReadsThem) {
    TempDir dir;
    const auto file = dir / "Recibo Final.PDF";
    // The 14 bytes are 8 for "%PDF-1.4", 3 for the NUL, 0x01 and 0xFF, and 3 for "fim". The
    // explicit length keeps the bytes after the NUL, so the test fails if content is cut at a NUL.
    const std::string bytes(
        "%PDF-1.4\0\x01\xFF"
        "fim",
        14);
    quenbal::WriteBinaryFile(file, bytes);

    HttpFixture server;
    server.on("/upload", {.body = "ok"});
    for (const TApiVariant variant : kVariants) {
        SCOPED_TRACE(Name(variant));
        server.clearRequests();
        const auto api = MakeApi(variant);
        // PostFile sends two parts: main, holding true, and file, holding the file's name as
        // stored, with its space and upper-case extension. The file part is typed from the
        // extension, and .PDF gives application/pdf.
        ASSERT_TRUE(api->PostFile(server.url("/upload"), file));
        RecordedRequest seen = Only(server);
        EXPECT_TRUE(seen.header("Content-Type").starts_with("multipart/form-data; boundary="));
        ASSERT_EQ(seen.parts.size(), 2u);
        ASSERT_TRUE(seen.part("main"));
        EXPECT_EQ(seen.part("main")->content, "true");
        EXPECT_EQ(seen.part("main")->fileName, "");
        ASSERT_TRUE(seen.part("file"));
        EXPECT_EQ(seen.part("file")->fileName, "Recibo Final.PDF");
        EXPECT_EQ(seen.part("file")->contentType, "application/pdf");
        EXPECT_EQ(seen.part("file")->content, bytes);

        server.clearRequests();
        const StreamBody stream{bytes};
        api->HeaderCustomAdd("Authorization", "Bearer t");
        // A named StreamBody goes as one part called files, typed from the name's extension, and
        // the queued Authorization is still sent.
        ASSERT_TRUE(api->Post(server.url("/upload"), &stream, "foto.png"));
        seen = Only(server);
        EXPECT_EQ(seen.header("Authorization"), "Bearer t");
        EXPECT_TRUE(seen.header("Content-Type").starts_with("multipart/form-data; boundary="));
        ASSERT_EQ(seen.parts.size(), 1u);
        EXPECT_EQ(seen.parts[0].name, "files");
        EXPECT_EQ(seen.parts[0].fileName, "foto.png");
        EXPECT_EQ(seen.parts[0].contentType, "image/png");
        EXPECT_EQ(seen.parts[0].content, bytes);
    }
}

// A missing file, a folder and a null stream each return null before any connection is made and
// raise no event, so the server sees no request from any variant.
TEST(TransportBodies, MissingUploadSendsNothing) {
    TempDir dir;
    HttpFixture server;
    for (const TApiVariant variant : kVariants) {
        SCOPED_TRACE(Name(variant));
        const auto api = MakeApi(variant);
        EventLog events;
        events.attach(*api);
        EXPECT_EQ(api->PostFile(server.url("/upload"), dir / "nao-existe.png"), nullptr);
        EXPECT_EQ(api->PostFile(server.url("/upload"), dir.path()), nullptr);  // a folder is no file
        EXPECT_EQ(api->Post(server.url("/upload"), static_cast<const StreamBody*>(nullptr), "a.png"),
                  nullptr);
        EXPECT_TRUE(events.entries.empty());
    }
    EXPECT_EQ(server.requestCount(), 0u);
}

// ---- downloads ----

TEST(TransportDownload, FoldersReplacementAndEmptyAnswers) {
    // DownloadFile creates missing folders and returns the target path as its data. It replaces a
    // longer old file entirely rather than writing over its start. After an empty answer, Firebase
    // leaves no file and the others leave an empty one.
    HttpFixture server;
    server.on("/img.png", {.body = "PNGDATA", .contentType = "image/png"});
    server.on("/vazio", {.body = ""});
    for (const TApiVariant variant : kVariants) {
        SCOPED_TRACE(Name(variant));
        TempDir dir;
        const auto api = MakeApi(variant);
        const auto target = dir / "nova/pasta/QRCode.png";
        const IResponsePtr response = api->DownloadFile(server.url("/img.png"), target);
        ASSERT_TRUE(response);
        EXPECT_EQ(response->GetResponseData(), target.string());
        EXPECT_EQ(response->GetResponse()->StatusCode, 200);
        EXPECT_EQ(quenbal::ReadBinaryFile(target), "PNGDATA");

        quenbal::WriteBinaryFile(target, "conteudo antigo bem mais longo");
        api->DownloadFile(server.url("/img.png"), target);
        EXPECT_EQ(quenbal::ReadBinaryFile(target), "PNGDATA");

        api->DownloadFile(server.url("/vazio"), target);
        if (variant == TApiVariant::Firebase) {
            EXPECT_FALSE(std::filesystem::exists(target));
        } else {
            ASSERT_TRUE(std::filesystem::exists(target));
            EXPECT_EQ(std::filesystem::file_size(target), 0u);
        }
    }
}

// A 404 body is still saved to the target, and a response is returned. Platform's event carries
// the saved file's path, and Resource's carries the endpoint.
TEST(TransportDownload, ErrorPagesHeadersAndEvents) {
    HttpFixture server;
    server.on("/faltando", {.status = 404, .body = "pagina de erro", .contentType = "text/html"});
    for (const TApiVariant variant : kVariants) {
        SCOPED_TRACE(Name(variant));
        TempDir dir;
        const auto api = MakeApi(variant, "Bearer padrao");
        EventLog events;
        events.attach(*api);
        const auto target = dir / "saida.bin";
        const std::string url = server.url("/faltando");
        ASSERT_TRUE(api->DownloadFile(url, target));
        EXPECT_EQ(quenbal::ReadBinaryFile(target), "pagina de erro");
        const RecordedRequest seen = Only(server);
        server.clearRequests();
        EXPECT_EQ(seen.method, "GET");
        EXPECT_EQ(seen.header("Authorization"), "Bearer padrao");
        switch (variant) {
            case TApiVariant::Firebase:
                // Its own client: no content type and no Accept.
                EXPECT_FALSE(seen.hasHeader("Content-Type"));
                EXPECT_FALSE(seen.hasHeader("Accept"));
                EXPECT_TRUE(events.entries.empty());
                break;
            case TApiVariant::Platform:
                EXPECT_EQ(seen.header("Accept"), "application/json");
                EXPECT_EQ(events.entries,
                          std::vector<std::string>{"communication 404 Not Found | " + target.string()});
                break;
            case TApiVariant::Resource:
                EXPECT_EQ(seen.header("Accept"), "application/json");
                EXPECT_EQ(events.entries,
                          std::vector<std::string>{"resource 404 Not Found | Endpoint: " + url});
                break;
        }
    }
}

TEST(TransportDownload, BrokenTransferLeavesNoHalfFile) {
    HttpFixture server;
    // The 4000 bytes come in two pieces ten seconds apart, and the 300 ms time-out ends the
    // transfer after the first piece.
    server.on("/grande", {.body = std::string(4000, 'x'), .pieces = 2, .interval = 10s});
    for (const TApiVariant variant : kVariants) {
        SCOPED_TRACE(Name(variant));
        TempDir dir;
        const auto api = MakeApi(variant, "", 300);
        const auto target = dir / "grande.bin";
        if (variant == TApiVariant::Resource) {
            EXPECT_EQ(api->DownloadFile(server.url("/grande"), target), nullptr);
        } else {
            EXPECT_THROW(api->DownloadFile(server.url("/grande"), target), TransportError);
        }
        // The target must read back empty, whether Resource returned null or the others threw.
        EXPECT_EQ(quenbal::ReadBinaryFile(target), "");
    }
}

// ---- time-outs and connections ----

TEST(TransportTimeouts, AStalledServerFailsASteadyOneDoesNot) {
    // The time-out bounds the silence between bytes, not the whole transfer. A 10 s wait before
    // the first byte, or between two pieces, fails at 600 ms.
    HttpFixture server;
    server.on("/parado", {.body = "tarde", .delay = 10s});
    server.on("/meio", {.body = std::string(1000, 'm'), .pieces = 2, .interval = 10s});
    // Ten pieces over about a second, longer than the time-out, but never silent for that long.
    server.on("/lento", {.body = std::string(1000, 'l'), .pieces = 10, .interval = 100ms});
    const auto api = MakeApi(TApiVariant::Platform);
    api->SetTimeoutResponse(600);  // applies to the next request already
    EXPECT_THROW(api->Get(server.url("/parado")), TransportError);
    EXPECT_THROW(api->Get(server.url("/meio")), TransportError);
    const IResponsePtr slow = api->Get(server.url("/lento"));
    ASSERT_TRUE(slow);
    EXPECT_EQ(slow->GetResponseData(), std::string(1000, 'l'));

    // Resource with a 300 ms time-out returns null and raises only its internal event instead of
    // throwing.
    const auto resource = MakeApi(TApiVariant::Resource, "", 300);
    EventLog events;
    events.attach(*resource);
    EXPECT_EQ(resource->Get(server.url("/parado")), nullptr);
    EXPECT_EQ(events.entries, std::vector<std::string>{"internal"});
}

TEST(TransportConnections, SequentialRequestsReuseOneConnectionExceptThoseThatAreNotIdempotent) {
    TempDir dir;
    HttpFixture server;
    server.on("/r", {.body = "{}"});
    // Twenty requests cycle four times through five kinds: GET, POST, PUT with a queued header,
    // DELETE and a download. Requests are then grouped by the client port the server saw.
    const auto api = MakeApi(TApiVariant::Platform);
    const quenbal::json::Value body = quenbal::json::Value::Object();
    for (int i = 0; i < 20; ++i) {
        switch (i % 5) {
            case 0:
                api->Get(server.url("/r"));
                break;
            case 1:
                api->Post(server.url("/r"), &body);
                break;
            case 2:
                api->HeaderCustomAdd("Authorization", "Bearer x");
                api->Put(server.url("/r"), &body);
                break;
            case 3:
                api->Delete(server.url("/r"));
                break;
            case 4:
                api->DownloadFile(server.url("/r"), dir / "r.json");
                break;
        }
    }
    const auto seen = server.requests();
    ASSERT_EQ(seen.size(), 20u);
    std::set<int> reused;
    std::set<int> posts;
    for (const RecordedRequest& request : seen) {
        (request.method == "POST" ? posts : reused).insert(request.remotePort);
    }
    EXPECT_EQ(posts.size(), 4u);  // each on a connection of its own
    for (const int port : posts) {
        EXPECT_EQ(reused.count(port), 0u);
    }
    EXPECT_LE(reused.size(), 2u);  // the first connection, or the last POST's kept for the rest
}

// A connection kept from an earlier request dies once the server has read the next one. A read may
// be sent again on a new connection, but a POST (a charge creation) never: the server may have
// acted on it.
TEST(TransportConnections, APostIsNeverSentTwiceWhenTheConnectionDropsAfterTheRequest) {
    // Every answer asks to keep the connection, except that /drop is read and the connection is
    // closed without an answer. The POST and the PATCH to /drop each throw, and each reaches the
    // server exactly once, so the count is 2. The GETs before them leave a kept connection for
    // each write to be tried on.
    RawHttpServer server;
    server.setResponder([](const RecordedRequest& request) {
        RawAnswer answer;
        answer.body = "{}";
        answer.keepAlive = true;
        answer.drop = request.path == "/drop";
        return answer;
    });
    const auto api = MakeApi(TApiVariant::Platform);
    const quenbal::json::Value body = quenbal::json::Value::Object();
    ASSERT_TRUE(api->Get(server.url("/keep")));
    EXPECT_THROW(api->Post(server.url("/drop"), &body), TransportError);
    ASSERT_TRUE(api->Get(server.url("/keep")));
    EXPECT_THROW(api->Patch(server.url("/drop"), &body), TransportError);
    std::size_t sent = 0;
    for (const RecordedRequest& request : server.requests()) {
        sent += request.path == "/drop" ? 1 : 0;
    }
    EXPECT_EQ(sent, 2u);
}

// ---- TLS ----

class TransportTls : public ::testing::Test {
  protected:
    // The test CA is written once per test. WithCa returns the current endpoints with caFile
    // pointed at it, for use with ScopedEndpoints.
    void SetUp() override {
        certificates_ = quenbal::test::TestCertificates::Make();
        caFile_ = dir_ / "ca.pem";
        quenbal::WriteTextFile(caFile_, certificates_.caPem);
    }

    quenbal::Endpoints WithCa() const {
        quenbal::Endpoints endpoints = quenbal::CurrentEndpoints();
        endpoints.caFile = caFile_.string();
        return endpoints;
    }

    TempDir dir_;
    quenbal::test::TestCertificates certificates_;
    std::filesystem::path caFile_;
};

// Even with SSL3 in the set, the request fails without the CA. With the CA, the same instance
// connects.
TEST_F(TransportTls, PeerAndHostAreAlwaysVerified) {
    HttpFixture server(certificates_);
    server.on("/x", {.body = "seguro"});
    const auto api = MakeApi(TApiVariant::Platform);
    api->SetSecureProtocols(SSL3 | TLS12);

    // The test CA is not in the system's store.
    EXPECT_THROW(api->Get(server.url("/x")), TransportError);

    const ScopedEndpoints endpoints(WithCa());
    const IResponsePtr response = api->Get(server.url("/x"));
    ASSERT_TRUE(response);
    EXPECT_EQ(response->GetResponseData(), "seguro");
    // The certificate names 127.0.0.1 only.
    EXPECT_THROW(api->Get("https://localhost:" + std::to_string(server.port()) + "/x"), TransportError);
}

TEST_F(TransportTls, ProtocolSetsNeverGoBelowTls12AndTls13AloneRaisesTheFloor) {
    // The server is capped at TLS 1.2. A set of 0, or one that names only older protocols, still
    // connects at TLS 1.2. TLS13 alone raises the floor to 1.3 and fails against this server,
    // while TLS12 | TLS13 connects.
    HttpFixture server(certificates_,
                       [](SSL_CTX* context) { SSL_CTX_set_max_proto_version(context, TLS1_2_VERSION); });
    server.on("/x", {.body = "ok"});
    const ScopedEndpoints endpoints(WithCa());
    struct Case {
        TSecureProtocols protocols;
        bool connects;
    };
    const Case cases[] = {{0, true},
                          {SSL3 | TLS12, true},
                          {SSL2 | SSL3 | TLS1 | TLS11, true},
                          {TLS13, false},
                          {TLS12 | TLS13, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.protocols);
        const auto api = MakeApi(TApiVariant::Firebase);
        api->SetSecureProtocols(c.protocols);
        if (c.connects) {
            EXPECT_NO_THROW(api->Get(server.url("/x")));
        } else {
            EXPECT_THROW(api->Get(server.url("/x")), TransportError);
        }
    }
}

TEST_F(TransportTls, RedirectsAreFollowedButNeverLeaveTls) {
    // A redirect within the TLS server is followed to its 200 answer. A redirect to a plain http
    // address throws TransportError, and the plain server never receives a request.
    HttpFixture plain;
    plain.on("/destino", {.body = "claro"});
    HttpFixture server(certificates_);
    server.on("/volta", {.status = 302, .headers = {{"Location", server.url("/destino")}}});
    server.on("/destino", {.body = "cifrado"});
    server.on("/foge", {.status = 302, .headers = {{"Location", plain.url("/destino")}}});
    const ScopedEndpoints endpoints(WithCa());
    const auto api = MakeApi(TApiVariant::Platform);
    const IResponsePtr response = api->Get(server.url("/volta"));
    ASSERT_TRUE(response);
    EXPECT_EQ(response->GetResponse()->StatusCode, 200);
    EXPECT_EQ(response->GetResponseData(), "cifrado");
    EXPECT_THROW(api->Get(server.url("/foge")), TransportError);
    EXPECT_EQ(plain.requestCount(), 0u);
}

}  // namespace
}  // namespace talvenor::api
