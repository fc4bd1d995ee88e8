// Standard base64 (RFC 4648 alphabet and padding) over OpenSSL.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quenbal {

// Base64 of bytes, one line.
std::string EncodeBase64Bytes(std::string_view bytes);
// Bytes of base64 text; white space (line breaks included) is ignored and missing padding is
// tolerated. Nothing when the text is not base64.
std::optional<std::string> DecodeBase64Bytes(std::string_view text);

// The UTF-8 bytes of `text` in base64, in lines of 76 characters separated by CR LF.
std::string EncodeBase64(std::string_view text);
// The inverse of EncodeBase64; empty text when the input is not base64.
std::string DecodeBase64(std::string_view text);
// Writes the decoded bytes to `path` owner-only and whole (WritePrivateFile: folders created, file
// replaced); nothing for blank text.
// Answers false, writing nothing, when the text is not base64. Write errors throw.
bool Base64ToFile(std::string_view text, const std::filesystem::path& path);

}  // namespace quenbal
