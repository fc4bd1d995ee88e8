// Small functions the client library shares: JSON pairs, text files, query parameters.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "common/json.h"

namespace talvenor::api {

// With an object and a non-empty key: drops the first pair named `key` (if any) and appends `key`
// with the string `value`. Returns `object`.
quenbal::json::Value* JsonSubstituirPar(quenbal::json::Value* object, std::string_view key,
                                        std::string_view value);

// The whole text of a file as UTF-8, decoded by its byte-order mark (UTF-8 when valid and the
// tills' code page otherwise when it has none). Empty when the file does not exist; read errors
// throw.
std::string LerArquivoTexto(const std::filesystem::path& path);

// Creates the file's folders and writes `text` as UTF-8 without a byte-order mark, replacing the
// file. Nothing for an empty path; write errors throw.
void SalvarArquivoTexto(const std::filesystem::path& path, std::string_view text);

// Joins query parameters with "&", skipping a blank side: ("a=1", "b=2") -> "a=1&b=2",
// ("a=1", " ") -> "a=1", ("", "b=2") -> "b=2".
std::string ConcatenarParametro(std::string_view text, std::string_view param);

// Appends `name` with the floating-point number `value`. Returns `object`.
quenbal::json::Value* JsonAdicionarNumero(quenbal::json::Value* object, std::string_view name, double value);

// Percent-encodes what a URL cannot carry as it is (spaces, control characters, bytes outside
// ASCII and " < > \ ^ ` { | }) and leaves everything else, "%" included, untouched: the last guard
// of the transport, for a path segment that holds such a byte. Query values arrive here encoded
// already (EncodeQueryValue) and pass unchanged.
std::string UrlSafe(std::string_view url);

// A query parameter's value as it goes on the wire: RFC 3986's unreserved characters (ASCII
// letters and digits, "-", ".", "_", "~") and "," stay as they are, every other byte of the UTF-8
// text becomes "%XX". The comma is a sub-delimiter the query may carry as it is; it separates the
// items of a field or order list and means nothing to the query's own syntax. So "&", "=", "#",
// "+", "?", "%", "/" and spaces inside a value reach the platform as part of the value, and a
// value of digits or plain words goes out byte for byte.
std::string EncodeQueryValue(std::string_view value);

}  // namespace talvenor::api
