/*
 * Checks TFirebase against local HTTP fixtures. The constructor appends the product node to the
 * URL it is given, and get adds a path onto that base and returns the answer text unchanged.
 * Transport failures reach the caller as exceptions. DownloadFile takes a full URL of its own,
 * saves the body to disk and creates any missing folders first.
 */
#include "client/firebase.h"

#include <gtest/gtest.h>

#include "common/json_helpers.h"
#include "tests/client/support/http_fixture.h"
#include "tests/support/temp_dir.h"

namespace talvenor {
namespace {

using quenbal::test::HttpFixture;
using quenbal::test::TempDir;

TEST(Firebase, ReadsUnderTheProductNode) {
    HttpFixture server;
    // Both registered paths already include the product node that the constructor appends, so a
    // match shows the path was joined onto the base URL as expected.
    server.on("/Aplicativo/QUENBAL/Atualizacao/LINUX/10000.json", {.body = R"({"versao":"1.0.0.1"})"});
    server.on("/Aplicativo/QUENBAL/Estrutura/LINUX/10000.json", {.body = "null"});
    TFirebase firebase(server.url());
    EXPECT_EQ(firebase.BaseUrl(), server.url("/Aplicativo/QUENBAL"));

    api::IResponsePtr response = firebase.get("/Atualizacao/LINUX/10000.json");
    ASSERT_TRUE(response);
    EXPECT_EQ(response->GetResponse()->StatusCode, 200);
    EXPECT_EQ(response->GetResponseData(), R"({"versao":"1.0.0.1"})");

    // Nothing stored there: the service answers the text "null".
    response = firebase.get("/Estrutura/LINUX/10000.json");
    ASSERT_TRUE(response);
    EXPECT_EQ(response->GetResponseData(), "null");

    const auto seen = server.requests();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].method, "GET");
    // Reads from this node are sent without credentials.
    EXPECT_FALSE(seen[0].hasHeader("Authorization"));

    // An empty path returns nullptr without sending anything, so the server still counts only the
    // two requests made above.
    EXPECT_EQ(firebase.get(""), nullptr);
    EXPECT_EQ(server.requestCount(), 2u);
}

TEST(Firebase, FailuresReachTheCaller) {
    quenbal::test::RawHttpServer server;
    // The raw server drops the connection, so there is no HTTP answer at all; get must throw
    // api::TransportError rather than return nullptr.
    server.setAnswer({.drop = true});
    TFirebase firebase(server.url());
    EXPECT_THROW(firebase.get("/x.json"), api::TransportError);
}

TEST(Firebase, DownloadCreatesFoldersAndSkipsEmptyAnswers) {
    TempDir dir;
    HttpFixture server;
    // The body holds a zero byte, so the string is built with an explicit length of 11 to keep
    // every byte after it; the saved file must match byte for byte.
    server.on("/release/quenbal", {.body = std::string("\x7F"
                                                       "ELF\0binario",
                                                       11),
                                   .contentType = "application/octet-stream"});
    server.on("/release/vazio", {.body = ""});
    // This base URL is never contacted: DownloadFile gets a full URL, so an unresolvable host
    // shows that downloads ignore the configuration node.
    TFirebase firebase("https://config.invalid");

    const auto target = dir / "novo/quenbal";
    const api::IResponsePtr response = firebase.DownloadFile(server.url("/release/quenbal"), target);
    ASSERT_TRUE(response);
    // On success the response data is the path of the saved file, not the downloaded body.
    EXPECT_EQ(response->GetResponseData(), target.string());
    EXPECT_EQ(quenbal::ReadBinaryFile(target), std::string("\x7F"
                                                           "ELF\0binario",
                                                           11));
    const auto seen = server.requests();
    ASSERT_EQ(seen.size(), 1u);
    // A download sends neither a Content-Type nor an Accept header.
    EXPECT_FALSE(seen[0].hasHeader("Content-Type"));
    EXPECT_FALSE(seen[0].hasHeader("Accept"));

    const auto empty = dir / "outra/pasta/vazio";
    // An empty body still gives a response and creates the parent folders, but no file is written.
    ASSERT_TRUE(firebase.DownloadFile(server.url("/release/vazio"), empty));
    EXPECT_TRUE(std::filesystem::is_directory(empty.parent_path()));
    EXPECT_FALSE(std::filesystem::exists(empty));
}

}  // namespace
}  // namespace talvenor
