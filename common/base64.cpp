/*
 * Wraps OpenSSL's EVP_EncodeBlock and EVP_DecodeBlock in string helpers. Decoding strips white
 * space, restores missing padding, then drops the zero bytes that EVP_DecodeBlock reports for
 * padding. The line-wrapped and lenient wrappers and the file writer all go through these two core
 * functions.
 */
#include "common/base64.h"

#include <openssl/evp.h>

#include "common/json_helpers.h"
#include "common/private_file.h"
#include "common/text.h"

namespace quenbal {

std::string EncodeBase64Bytes(std::string_view bytes) {
    // The buffer holds 4 characters per started 3-byte group plus the terminating NUL. For
    // example, 5 bytes give 4*((5+2)/3)+1 = 9 characters; the resize below drops the NUL.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int n =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                        reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    out.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return out;
}

std::optional<std::string> DecodeBase64Bytes(std::string_view text) {
    std::string compact;
    compact.reserve(text.size());
    for (char c : text) {
        // Every byte at or below the space character goes: spaces, CR, LF, tabs and control
        // characters.
        if (static_cast<unsigned char>(c) > ' ') {
            compact += c;
        }
    }
    if (compact.empty()) {
        return std::string();
    }
    // One leftover character carries only 6 bits, which is less than one byte, so no padding can
    // make it valid.
    if (compact.size() % 4 == 1) {
        return std::nullopt;
    }
    // For example, "QQ" becomes "QQ==".
    while (compact.size() % 4 != 0) {
        compact += '=';
    }
    std::string out(compact.size() / 4 * 3, '\0');
    const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(compact.data()),
                                  static_cast<int>(compact.size()));
    if (n < 0) {
        return std::nullopt;
    }
    // EVP_DecodeBlock counts the padding as zero bytes; "=" may only close the text.
    const std::size_t firstPad = compact.find('=');
    std::size_t padding = 0;
    if (firstPad != std::string::npos) {
        // Tracing "QQ==": EVP_DecodeBlock returns 3, the first '=' is at 2, padding is 2, and 1
        // byte remains.
        padding = compact.size() - firstPad;
        if (padding > 2 || compact.find_first_not_of('=', firstPad) != std::string::npos) {
            return std::nullopt;
        }
    }
    out.resize(static_cast<std::size_t>(n) - padding);
    return out;
}

std::string EncodeBase64(std::string_view text) {
    const std::string flat = EncodeBase64Bytes(text);
    std::string out;
    out.reserve(flat.size() + flat.size() / 38);
    // Lines hold 76 characters. The reserve of size/38 covers the two CR LF bytes added per 76.
    for (std::size_t i = 0; i < flat.size(); i += 76) {
        if (i > 0) {
            out += "\r\n";
        }
        out.append(flat, i, 76);
    }
    return out;
}

std::string DecodeBase64(std::string_view text) {
    return DecodeBase64Bytes(text).value_or(std::string());
}

bool Base64ToFile(std::string_view text, const std::filesystem::path& path) {
    if (IsBlank(text)) {
        return true;
    }
    const auto bytes = DecodeBase64Bytes(text);
    if (!bytes) {
        return false;
    }
    // Receipts hold the payer's name, document and account: owner-only, written whole.
    WritePrivateFile(path, *bytes);
    return true;
}

}  // namespace quenbal
