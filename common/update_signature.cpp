/*
 * Signs and checks update records with Ed25519 through OpenSSL. UpdateRecordMessage turns the four
 * signed members into one fixed text. SignUpdateRecord signs that text with a base64 private key,
 * and UpdateRecordSigned accepts the record's decoded "assinatura" when any of the given public
 * keys verifies it. The trusted keys live in g_trusted, which starts with the production key and
 * is guarded by g_mutex for SetTrustedUpdateKeys and TrustedUpdateKeys.
 */
#include "common/update_signature.h"

#include <openssl/evp.h>

#include <memory>
#include <mutex>
#include <optional>

#include "common/base64.h"
#include "common/json_helpers.h"
#include "quenbal/version_info.h"

namespace quenbal {

namespace {

// Raw Ed25519 keys are 32 bytes and signatures are 64, so any other decoded length is refused
// before OpenSSL sees it.
constexpr std::size_t kKeySize = 32;
constexpr std::size_t kSignatureSize = 64;
// Only these members, in this order, enter the message; "assinatura" itself stays outside what is
// signed.
constexpr const char* kSignedMembers[] = {"versao", "url", "sha256", "obrigatoria"};

using PKey = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using MdCtx = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

std::mutex g_mutex;
std::vector<std::string> g_trusted = BuildUpdateKeys(false);

using NewRawKey = EVP_PKEY* (*)(int, ENGINE*, const unsigned char*, std::size_t);

// An Ed25519 key from its raw bytes in base64; none when the text is not one.
PKey KeyOf(std::string_view base64, NewRawKey make) {
    const std::optional<std::string> raw = DecodeBase64Bytes(base64);
    if (!raw || raw->size() != kKeySize) {
        return PKey(nullptr, &EVP_PKEY_free);
    }
    return PKey(
        make(EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(raw->data()), raw->size()),
        &EVP_PKEY_free);
}

PKey PrivateKey(std::string_view base64) {
    return KeyOf(base64, &EVP_PKEY_new_raw_private_key);
}

PKey PublicKey(std::string_view base64) {
    return KeyOf(base64, &EVP_PKEY_new_raw_public_key);
}

bool Verify(const std::string& message, const std::string& signature, const std::string& keyBase64) {
    const PKey key = PublicKey(keyBase64);
    MdCtx ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // Ed25519 is used in one shot: the init call gets no digest, and the whole message goes to
    // EVP_DigestVerify at once.
    if (!key || !ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1) {
        return false;
    }
    return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.data()),
                            signature.size(), reinterpret_cast<const unsigned char*>(message.data()),
                            message.size()) == 1;
}

}  // namespace

std::string UpdateRecordMessage(const json::Value& record) {
    std::string message = "quenbal update record\n";
    for (const char* member : kSignedMembers) {
        // A value with a line break could pass for another member's line: such a record has no
        // message, so no signature can match it.
        const std::string value = JsonGetString(&record, member);
        if (value.find_first_of("\r\n") != std::string::npos) {
            return {};
        }
        // After the header line, each member becomes one "name=value" line, e.g. "versao=2.1\n",
        // so the text is the same whenever the four values are.
        message += std::string(member) + "=" + value + "\n";
    }
    return message;
}

std::string SignUpdateRecord(const json::Value& record, std::string_view privateKeyBase64) {
    const PKey key = PrivateKey(privateKeyBase64);
    const std::string message = UpdateRecordMessage(record);
    MdCtx ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!key || !ctx || message.empty() ||
        EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1) {
        return {};
    }
    // The buffer starts at the signature size and is cut to the length OpenSSL reports. Any
    // failure answers an empty text instead of a signature.
    std::string signature(kSignatureSize, '\0');
    std::size_t size = signature.size();
    if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(signature.data()), &size,
                       reinterpret_cast<const unsigned char*>(message.data()), message.size()) != 1) {
        return {};
    }
    signature.resize(size);
    return EncodeBase64Bytes(signature);
}

std::string UpdatePublicKeyOf(std::string_view privateKeyBase64) {
    const PKey key = PrivateKey(privateKeyBase64);
    std::string raw(kKeySize, '\0');
    std::size_t size = raw.size();
    if (!key ||
        EVP_PKEY_get_raw_public_key(key.get(), reinterpret_cast<unsigned char*>(raw.data()), &size) != 1) {
        return {};
    }
    raw.resize(size);
    return EncodeBase64Bytes(raw);
}

bool UpdateRecordSigned(const json::Value& record, const std::vector<std::string>& publicKeysBase64) {
    const std::string message = UpdateRecordMessage(record);
    const std::optional<std::string> signature = DecodeBase64Bytes(JsonGetString(&record, "assinatura"));
    // An empty message, a signature that cannot be decoded or one of the wrong length fails before
    // any key is tried.
    if (message.empty() || !signature || signature->size() != kSignatureSize) {
        return false;
    }
    for (const std::string& key : publicKeysBase64) {
        if (Verify(message, *signature, key)) {
            return true;
        }
    }
    return false;
}

void SetTrustedUpdateKeys(std::vector<std::string> publicKeysBase64) {
    std::lock_guard lock(g_mutex);
    g_trusted = std::move(publicKeysBase64);
}

std::vector<std::string> TrustedUpdateKeys() {
    std::lock_guard lock(g_mutex);
    return g_trusted;
}

std::vector<std::string> BuildUpdateKeys(bool sandbox) {
    std::vector<std::string> keys;
    for (const std::string_view key :
         {std::string_view(build::kUpdatePublicKey),
          sandbox ? std::string_view(build::kSandboxUpdatePublicKey) : std::string_view()}) {
        // The production key is always offered, and the sandbox key only when sandbox is true; an
        // empty key text adds nothing.
        if (!key.empty()) {
            keys.emplace_back(key);
        }
    }
    return keys;
}

}  // namespace quenbal
