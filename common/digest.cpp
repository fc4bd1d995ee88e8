/*
 * Wraps OpenSSL for three jobs: a SHA-256 digest, a number of random bytes, and an equality test
 * whose running time does not depend on where the inputs differ. The digest and the random bytes
 * both come out as lower-case hexadecimal through one shared helper.
 */
#include "common/digest.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <stdexcept>
#include <vector>

namespace quenbal {

namespace {
// Each byte becomes two characters, high nibble first: 0x3a gives "3a". The output is exactly
// twice the input size.
std::string Hex(const unsigned char* data, std::size_t size) {
    static const char* kHex = "0123456789abcdef";
    std::string out;
    out.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        out += kHex[data[i] >> 4];
        out += kHex[data[i] & 0xF];
    }
    return out;
}
}  // namespace

std::string Sha256Hex(std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1) {
        throw std::runtime_error("SHA-256 failed");
    }
    return Hex(digest, length);
}

std::string RandomHex(std::size_t count) {
    std::vector<unsigned char> bytes(count);
    // A count of zero skips the generator and returns empty text. When the generator fails, the
    // call throws rather than returning weaker bytes.
    if (count > 0 && RAND_bytes(bytes.data(), static_cast<int>(count)) != 1) {
        throw std::runtime_error("no random bytes available");
    }
    return Hex(bytes.data(), bytes.size());
}

bool ConstantTimeEquals(std::string_view a, std::string_view b) {
    // Texts of different lengths return false at once. Only the comparison of equal-length
    // contents runs in time that does not depend on the data; the lengths themselves are compared
    // openly.
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace quenbal
