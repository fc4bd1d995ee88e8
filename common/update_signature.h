// Signatures of published update records: Ed25519 (OpenSSL's EVP interface) over the members that
// decide what gets installed - the version number the record promises, the download's address and
// SHA-256 digest, and the mandatory flag - so whoever can answer for the configuration database
// cannot make the program run a download its publisher did not sign. Keys are the raw 32 bytes of
// Ed25519, in base64. The signature is the record's "assinatura" member, in base64.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"

namespace quenbal {

// The signed text: one "name=value" line per signed member, in a fixed order.
std::string UpdateRecordMessage(const json::Value& record);
// The record's signature with a raw private key; empty when the key is not one.
std::string SignUpdateRecord(const json::Value& record, std::string_view privateKeyBase64);
// The public key that goes with a raw private key; empty when the key is not one.
std::string UpdatePublicKeyOf(std::string_view privateKeyBase64);
// The record's "assinatura" verifies against one of the keys.
bool UpdateRecordSigned(const json::Value& record, const std::vector<std::string>& publicKeysBase64);

// The keys this process trusts: the build's production key, and the sandbox's own key only while
// the program runs against the sandbox environment. Set once at start.
void SetTrustedUpdateKeys(std::vector<std::string> publicKeysBase64);
std::vector<std::string> TrustedUpdateKeys();
// The keys the build holds for an environment: production's, plus the sandbox's when `sandbox`.
std::vector<std::string> BuildUpdateKeys(bool sandbox);

}  // namespace quenbal
