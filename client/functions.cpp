/*
 * Implements the client's shared helpers. JSON pair replacement and number appending are done in
 * place on the object passed in, and file reading and writing go through the common text routines.
 * Query parameters are joined with "&". Two percent-encoders share one loop and differ only in the
 * predicate that decides which bytes pass unchanged.
 */
#include "client/functions.h"

#include <algorithm>

#include "common/json_helpers.h"
#include "common/text.h"

namespace talvenor::api {

quenbal::json::Value* JsonSubstituirPar(quenbal::json::Value* object, std::string_view key,
                                        std::string_view value) {
    if (!object || key.empty() || !object->isObject()) {
        return object;
    }
    // Only the first member named `key` is erased, so a later duplicate stays. The new pair is
    // appended at the end, so a replaced key moves to the last position.
    auto& members = object->members();
    const auto first = std::find_if(members.begin(), members.end(),
                                    [&](const quenbal::json::Member& m) { return m.name == key; });
    if (first != members.end()) {
        members.erase(first);
    }
    object->add(std::string(key), quenbal::json::Value(value));
    return object;
}

std::string LerArquivoTexto(const std::filesystem::path& path) {
    return quenbal::ReadTextFile(path);
}

void SalvarArquivoTexto(const std::filesystem::path& path, std::string_view text) {
    quenbal::WriteTextFile(path, text);
}

std::string ConcatenarParametro(std::string_view text, std::string_view param) {
    // param is tested first, so with both sides blank the text comes back as it is: ("  ", "")
    // returns "  ", not "".
    if (quenbal::IsBlank(param)) {
        return std::string(text);
    }
    if (quenbal::IsBlank(text)) {
        return std::string(param);
    }
    std::string joined;
    joined.reserve(text.size() + 1 + param.size());
    joined.append(text).append("&").append(param);
    return joined;
}

quenbal::json::Value* JsonAdicionarNumero(quenbal::json::Value* object, std::string_view name, double value) {
    return quenbal::JsonAddFloat(object, name, value);
}

namespace {

// `text` with every byte that `keep` refuses written as "%" and two upper-case hexadecimal digits.
template <class Keep>
std::string PercentEncode(std::string_view text, Keep keep) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // Read as unsigned, a byte above 0x7F stays positive, so both shifts index kHex within
        // 0..15; e.g. 0xC3 becomes "%C3".
        const auto byte = static_cast<unsigned char>(c);
        if (keep(byte)) {
            out += c;
        } else {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0xF];
        }
    }
    return out;
}

}  // namespace

std::string UrlSafe(std::string_view url) {
    return PercentEncode(url, [](unsigned char byte) {
        // Kept: printable ASCII from '!' to '~' minus the listed characters. Space (0x20), control
        // bytes, DEL and every byte of a multi-byte UTF-8 sequence are encoded, e.g. "a b" ->
        // "a%20b", while "%41" passes unchanged.
        return byte > ' ' && byte < 0x7F &&
               std::string_view("\"<>\\^`{|}").find(static_cast<char>(byte)) == std::string_view::npos;
    });
}

std::string EncodeQueryValue(std::string_view value) {
    return PercentEncode(value, [](unsigned char byte) {
        // E.g. "a&b c" -> "a%26b%20c", "1,2" stays "1,2", and an "é" in UTF-8 (0xC3 0xA9) ->
        // "%C3%A9".
        return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
               byte == '-' || byte == '.' || byte == '_' || byte == '~' || byte == ',';
    });
}

}  // namespace talvenor::api
