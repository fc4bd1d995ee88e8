/*
 * Reads and sets JSON members by path or key on top of Value::at and the json_convert rules, and
 * reads and writes whole files. The getters pass a null root on as a null pointer, which the
 * converters turn into their empty defaults. ReadTextFile runs ReadBinaryFile and then DecodeText
 * to get UTF-8, while WriteTextFile writes its text unchanged through WriteBinaryFile.
 */
#include "common/json_helpers.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "common/json_convert.h"
#include "common/utf8.h"

namespace quenbal {

namespace {
// A null root gives null, so every getter then reads 0, 0.0 or empty text.
const json::Value* Find(const json::Value* value, std::string_view path) {
    return value ? value->at(path) : nullptr;
}
}  // namespace

std::string JsonGetString(const json::Value* value, std::string_view path) {
    return json::TextOf(Find(value, path));
}

std::int32_t JsonGetInteger(const json::Value* value, std::string_view path) {
    return json::IntegerOf(Find(value, path));
}

double JsonGetFloat(const json::Value* value, std::string_view path) {
    return json::RealOf(Find(value, path));
}

json::Value* JsonSetString(json::Value* object, std::string_view key, std::string_view text) {
    // Removing first leaves exactly one member of that name, because add() alone would append a
    // duplicate behind the old one.
    if (object && object->isObject() && !key.empty()) {
        object->remove(key);
        object->add(std::string(key), json::Value(text));
    }
    return object;
}

json::Value* JsonAddInteger(json::Value* object, std::string_view key, std::int32_t number) {
    if (object) {
        // No removal here, so an older member of the same name stays first and find() keeps
        // returning it; on a non-object add() does nothing.
        object->add(std::string(key), json::Value(static_cast<int>(number)));
    }
    return object;
}

json::Value* JsonAddFloat(json::Value* object, std::string_view key, double number) {
    if (object) {
        object->add(std::string(key), json::Value(number));
    }
    return object;
}

std::string DecodeText(std::string_view bytes) {
    // A UTF-8 byte-order mark is only stripped; the bytes after it are passed on without
    // validation.
    if (bytes.starts_with("\xEF\xBB\xBF")) {
        return std::string(bytes.substr(3));
    }
    // FF FE and FE FF pick the two byte orders; FromUtf16 gets false for the first and true for
    // the second.
    if (bytes.starts_with("\xFF\xFE")) {
        return utf8::FromUtf16(bytes.substr(2), false);
    }
    if (bytes.starts_with("\xFE\xFF")) {
        return utf8::FromUtf16(bytes.substr(2), true);
    }
    // Without a mark, valid UTF-8 is kept as is and any other bytes are converted from
    // Windows-1252.
    return utf8::IsValid(bytes) ? std::string(bytes) : utf8::FromWindows1252(bytes);
}

std::string ReadBinaryFile(const std::filesystem::path& path) {
    std::error_code ec;
    // An empty path, a missing file, a directory or a status error all give empty text; only an
    // open or read failure after this throws.
    if (path.empty() || !std::filesystem::is_regular_file(path, ec)) {
        return {};
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot open " + path.string());
    }
    std::ostringstream content;
    content << in.rdbuf();
    if (in.bad()) {
        throw std::runtime_error("cannot read " + path.string());
    }
    return std::move(content).str();
}

std::string ReadTextFile(const std::filesystem::path& path) {
    return DecodeText(ReadBinaryFile(path));
}

void WriteBinaryFile(const std::filesystem::path& path, std::string_view bytes) {
    if (path.empty()) {
        return;
    }
    // This overload of create_directories throws std::filesystem::filesystem_error when it fails.
    if (path.has_parent_path()) {
        std::filesystem::create_directories(path.parent_path());
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing before the check makes a failed flush of buffered bytes count as a write error too.
    out.close();
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

void WriteTextFile(const std::filesystem::path& path, std::string_view text) {
    WriteBinaryFile(path, text);
}

}  // namespace quenbal
