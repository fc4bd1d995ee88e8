/*
 * Table-driven checks of the client's small helpers: joining query parameters, encoding query
 * values, adding members to JSON objects, reading and writing text files across byte-order marks,
 * and choosing a MIME type from a file name. Each table pairs an input with its expected output,
 * and every loop prints the failing input beside the assertion.
 */
#include "client/functions.h"

#include <gtest/gtest.h>

#include "client/mime.h"
#include "common/json_helpers.h"
#include "tests/support/temp_dir.h"

namespace talvenor::api {
namespace {

using quenbal::json::Value;
using quenbal::json::WriteCompact;

TEST(Functions, ConcatenarParametro) {
    struct Case {
        const char* text;
        const char* param;
        const char* expected;
    };
    // Blank text or a blank parameter (spaces and tabs count as blank) adds nothing, so no stray
    // "&" appears: "a=1" plus " \t" stays "a=1", and two empty strings give "".
    const Case cases[] = {
        {"a=1", "b=2", "a=1&b=2"}, {"a=1", "", "a=1"},   {"a=1", " \t", "a=1"},
        {"", "b=2", "b=2"},        {"  ", "b=2", "b=2"}, {"", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ConcatenarParametro(c.text, c.param), c.expected)
            << '"' << c.text << "\" + \"" << c.param << '"';
    }
}

// A query value is encoded once: the unreserved characters and "," as they are, every other byte of
// its UTF-8 as %XX. What comes out holds nothing the transport's last guard would touch again.
TEST(Functions, EncodeQueryValue) {
    struct Case {
        const char* value;
        const char* expected;
    };
    // A literal percent sign is encoded as well, so "%20" becomes "%2520"; the input is never
    // decoded first. Multi-byte UTF-8 becomes one %XX per byte, and control characters and DEL are
    // encoded too.
    const Case cases[] = {
        {"", ""},
        {"0", "0"},
        {"fco_tipo", "fco_tipo"},
        {"AZaz09-._~", "AZaz09-._~"},
        {"usuario.usu_idpk,usuario.usu_nome", "usuario.usu_idpk,usuario.usu_nome"},
        {"fmp_data desc", "fmp_data%20desc"},
        {"a&b=c", "a%26b%3Dc"},
        {"#+?%/", "%23%2B%3F%25%2F"},
        {"%20", "%2520"},
        {"05-03-2024 14:07:09", "05-03-2024%2014%3A07%3A09"},
        {"cobrança", "cobran%C3%A7a"},
        {"pix \xF0\x9F\x92\xB8", "pix%20%F0%9F%92%B8"},
        {"\"<>\\^`{|}'", "%22%3C%3E%5C%5E%60%7B%7C%7D%27"},
        {"\t\n\x7F", "%09%0A%7F"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const std::string encoded = EncodeQueryValue(c.value);
        EXPECT_EQ(encoded, c.expected);
        // UrlSafe must return the encoded text unchanged. A pass that encoded "%" again would turn
        // "%20" into "%2520".
        EXPECT_EQ(UrlSafe(encoded), encoded) << "encoded twice";
    }
}

TEST(Functions, JsonSubstituirParReplacesTheFirstPair) {
    Value object = Value::Object();
    object.add("a", 1).add("b", 2).add("a", 3);
    // The first "a" (value 1) is removed and the new pair is appended at the end, so
    // {"a":1,"b":2,"a":3} becomes {"b":2,"a":3,"a":"novo"}. The later "a" stays, and the call
    // returns the pointer it was given.
    EXPECT_EQ(JsonSubstituirPar(&object, "a", "novo"), &object);
    EXPECT_EQ(WriteCompact(object), R"({"b":2,"a":3,"a":"novo"})");
    JsonSubstituirPar(&object, "c", "ç");
    EXPECT_EQ(WriteCompact(object), R"({"b":2,"a":3,"a":"novo","c":"\u00E7"})");
    // An empty key is ignored, and the object keeps its four members.
    JsonSubstituirPar(&object, "", "x");
    EXPECT_EQ(object.size(), 4u);
    // A null object gives null back instead of being dereferenced.
    EXPECT_EQ(JsonSubstituirPar(nullptr, "a", "x"), nullptr);
}

TEST(Functions, JsonAdicionarNumeroAppends) {
    Value object = Value::Object();
    object.add("valor", "texto");
    // Adding a number never removes an existing member with the same name, even one that holds
    // text; the new pair is appended after it.
    EXPECT_EQ(JsonAdicionarNumero(&object, "valor", 12.5), &object);
    JsonAdicionarNumero(&object, "zero", 0);
    EXPECT_EQ(WriteCompact(object), R"({"valor":"texto","valor":12.5,"zero":0})");
    EXPECT_EQ(JsonAdicionarNumero(nullptr, "x", 1), nullptr);
}

TEST(Functions, TextFiles) {
    quenbal::test::TempDir dir;
    const auto file = dir / "talvenorSDK/conta@exemplo.com/P_login.json";
    // None of the nested folders exist yet, so saving has to create them.
    SalvarArquivoTexto(file, R"({"nome":"Conceição"})");
    EXPECT_EQ(quenbal::ReadBinaryFile(file), R"({"nome":"Conceição"})");  // UTF-8, no byte-order mark
    EXPECT_EQ(LerArquivoTexto(file), R"({"nome":"Conceição"})");
    // A shorter text replaces the whole file, with no tail left over from the longer one.
    SalvarArquivoTexto(file, "curto");
    EXPECT_EQ(LerArquivoTexto(file), "curto");
    SalvarArquivoTexto("", "nada");  // no path, nothing written

    struct Case {
        const char* name;
        std::string bytes;
        const char* text;
    };
    // The mark is stripped and UTF-16 in either byte order is turned into UTF-8, so all four byte
    // sequences read back as the same two characters.
    const Case cases[] = {
        {"utf8-bom",
         "\xEF\xBB\xBF"
         "a\xC3\xA7",
         "aç"},
        {"utf16le-bom",
         std::string("\xFF\xFE"
                     "a\0\xE7\0",
                     6),
         "aç"},
        {"utf16be-bom", std::string("\xFE\xFF\0a\0\xE7", 6), "aç"},
        {"no-bom-utf8", "a\xC3\xA7", "aç"},
    };
    for (const Case& c : cases) {
        quenbal::WriteBinaryFile(dir / c.name, c.bytes);
        EXPECT_EQ(LerArquivoTexto(dir / c.name), c.text) << c.name;
    }
    // A missing file reads as empty text instead of raising an error.
    EXPECT_EQ(LerArquivoTexto(dir / "nao-existe.json"), "");
}

TEST(Functions, MimeTypeByExtension) {
    struct Case {
        const char* name;
        const char* type;
    };
    // Only the text after the last dot of the final path segment counts, compared without regard
    // to case. Dots in folder names, with either kind of separator, a trailing dot, an unknown
    // extension and an empty name all give application/octet-stream.
    const Case cases[] = {
        {"foto.png", "image/png"},
        {"FOTO.JPG", "image/jpeg"},
        {"recibo.final.pdf", "application/pdf"},
        {"/tmp/pasta.com.ponto/arquivo", "application/octet-stream"},
        {"C:\\dados.x\\arquivo", "application/octet-stream"},
        {"sem-extensao", "application/octet-stream"},
        {"termina.", "application/octet-stream"},
        {"dados.xyz", "application/octet-stream"},
        {"retorno.json", "application/json"},
        {"", "application/octet-stream"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MimeTypeFromFileName(c.name), c.type) << c.name;
    }
}

}  // namespace
}  // namespace talvenor::api
