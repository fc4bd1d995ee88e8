// Update-record signatures: what a signature covers, and which keys it is checked against.
#include "common/update_signature.h"

#include <gtest/gtest.h>

#include <functional>

#include "common/base64.h"
#include "common/json_helpers.h"

namespace quenbal {
namespace {

// Two different 32-byte private keys, base64-encoded; the second signs records that the trusted
// key list must reject.
const std::string kPrivada = EncodeBase64Bytes(std::string(32, '\x07'));
const std::string kOutraPrivada = EncodeBase64Bytes(std::string(32, '\x08'));

json::Value Registro() {
    json::Value record = json::Value::Object();
    record.add("versao", "1001")
        .add("url", "https://downloads.example/1001/quenbal")
        .add("sha256", std::string(64, 'a'))
        .add("obrigatoria", "N")
        .add("data_disponivel", "01/01/2026 00:00:00");
    // The signature is computed before "assinatura" is added, then stored as one more member of
    // the record.
    record.add("assinatura", SignUpdateRecord(record, kPrivada));
    return record;
}

// Removing first leaves a single member of that name, and the new value goes last.
void Trocar(json::Value& record, const char* member, const std::string& value) {
    record.remove(member);
    record.add(member, value);
}

TEST(UpdateSignature, CoversVersionAddressDigestAndMandatoryFlag) {
    // The only trusted key is the public half of kPrivada, derived from it.
    const std::vector<std::string> chaves = {UpdatePublicKeyOf(kPrivada)};
    ASSERT_FALSE(chaves[0].empty());
    EXPECT_TRUE(UpdateRecordSigned(Registro(), chaves));
    struct Caso {
        const char* nome;
        std::function<void(json::Value&)> mudar;
        // The expected verification result after the change.
        bool vale;
    };
    const std::vector<Caso> casos = {
        {"another version", [](json::Value& r) { Trocar(r, "versao", "1002"); }, false},
        {"another address", [](json::Value& r) { Trocar(r, "url", "http://evil.example/q"); }, false},
        {"another digest", [](json::Value& r) { Trocar(r, "sha256", std::string(64, 'b')); }, false},
        {"made mandatory", [](json::Value& r) { Trocar(r, "obrigatoria", "S"); }, false},
        {"no signature", [](json::Value& r) { r.remove("assinatura"); }, false},
        {"a signature that is not base64", [](json::Value& r) { Trocar(r, "assinatura", "%%%"); }, false},
        {"signed by another key",
         [](json::Value& r) {
             r.remove("assinatura");
             // A valid signature, but from a key not in chaves, so verification fails.
             r.add("assinatura", SignUpdateRecord(r, kOutraPrivada));
         },
         false},
        // A line break could make one member's value read as another member's line.
        {"a value with a line break",
         [](json::Value& r) {
             Trocar(r, "url", "https://downloads.example/q\nsha256=" + std::string(64, 'a'));
             r.remove("assinatura");
             // Re-signed with the trusted key, yet still refused: any covered value containing a
             // line break fails verification.
             r.add("assinatura", SignUpdateRecord(r, kPrivada));
         },
         false},
        {"a member outside the signature", [](json::Value& r) { Trocar(r, "data_disponivel", "x"); }, true},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // Each case starts from a freshly signed record, so the changes never add up.
        json::Value record = Registro();
        caso.mudar(record);
        EXPECT_EQ(UpdateRecordSigned(record, chaves), caso.vale);
    }
}

TEST(UpdateSignature, TrustedKeysDependOnTheEnvironment) {
    EXPECT_FALSE(UpdateRecordSigned(Registro(), {}));
    // Keys that are not base64 or are too short match nothing, so verification fails.
    EXPECT_FALSE(UpdateRecordSigned(Registro(), {"not a key", EncodeBase64Bytes("short")}));
    // The sandbox's key only for the sandbox; production's is whatever the build set.
    const std::vector<std::string> producao = BuildUpdateKeys(false);
    const std::vector<std::string> sandbox = BuildUpdateKeys(true);
    // The sandbox list is the production list plus one key at the end, and that key is not among
    // production's.
    EXPECT_EQ(sandbox.size(), producao.size() + 1);
    for (const std::string& key : producao) {
        EXPECT_NE(key, sandbox.back());
    }
    // A malformed private key produces an empty signature instead of a value.
    EXPECT_TRUE(SignUpdateRecord(Registro(), "not a key").empty());
}

}  // namespace
}  // namespace quenbal
