// JSON by path and JSON text files: the small helpers every layer shares. None of them throws
// except the file writers.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "common/json.h"

namespace quenbal {

// The value at `path` under `value` as text (a number gives its text); empty when missing or not
// readable as text.
std::string JsonGetString(const json::Value* value, std::string_view path);
// The value at `path` as an integer (a number or a string holding one); 0 otherwise.
std::int32_t JsonGetInteger(const json::Value* value, std::string_view path);
// The value at `path` as a double (a number or a string holding one); 0 otherwise.
double JsonGetFloat(const json::Value* value, std::string_view path);

// Replaces every member named `key` by one string member; nothing when key is empty or object null.
json::Value* JsonSetString(json::Value* object, std::string_view key, std::string_view text);
// Appends a number member; an existing member of that name stays.
json::Value* JsonAddInteger(json::Value* object, std::string_view key, std::int32_t number);
json::Value* JsonAddFloat(json::Value* object, std::string_view key, double number);

// Whole file as UTF-8: by byte-order mark (UTF-8, UTF-16 LE/BE), otherwise UTF-8 when valid and
// Windows-1252 when not. Empty when the file does not exist; read errors throw.
std::string ReadTextFile(const std::filesystem::path& path);
// Creates the folders and writes `text` as UTF-8 without a byte-order mark; nothing for an empty
// path. Errors throw std::filesystem::filesystem_error or std::runtime_error.
void WriteTextFile(const std::filesystem::path& path, std::string_view text);
// Bytes as they are; empty for a missing file.
std::string ReadBinaryFile(const std::filesystem::path& path);
void WriteBinaryFile(const std::filesystem::path& path, std::string_view bytes);
// Text of a till or other outside program: byte-order mark first, then UTF-8 when valid, else
// the tills' code page.
std::string DecodeText(std::string_view bytes);

}  // namespace quenbal
