#include "common/json_sax.h"

#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

namespace quenbal::json::sax {

namespace {

// Adapts our virtual handler to RapidJSON's handler concept. Numbers are requested as raw text, so
// Int/Double and friends are never called.
struct Adapter {
    Handler& h;
    bool Null() { return h.Null(); }
    bool Bool(bool b) { return h.Bool(b); }
    bool Int(int) { return false; }
    bool Uint(unsigned) { return false; }
    bool Int64(int64_t) { return false; }
    bool Uint64(uint64_t) { return false; }
    bool Double(double) { return false; }
    bool RawNumber(const char* s, rapidjson::SizeType n, bool) { return h.RawNumber({s, n}); }
    bool String(const char* s, rapidjson::SizeType n, bool) { return h.String({s, n}); }
    bool StartObject() { return h.StartObject(); }
    bool Key(const char* s, rapidjson::SizeType n, bool) { return h.Key({s, n}); }
    bool EndObject(rapidjson::SizeType) { return h.EndObject(); }
    bool StartArray() { return h.StartArray(); }
    bool EndArray(rapidjson::SizeType) { return h.EndArray(); }
};

}  // namespace

bool Parse(std::string_view text, Handler& handler) {
    // The reader treats a NUL byte as the end of the input; raw NUL is never valid JSON anyway.
    if (text.find('\0') != std::string_view::npos) {
        return false;
    }
    rapidjson::MemoryStream stream(text.data(), text.size());
    rapidjson::Reader reader;
    Adapter adapter{handler};
    // Iterative parsing keeps deep nesting off the call stack.
    constexpr unsigned kFlags = rapidjson::kParseNumbersAsStringsFlag | rapidjson::kParseIterativeFlag;
    return !reader.Parse<kFlags>(stream, adapter).IsError();
}

}  // namespace quenbal::json::sax
