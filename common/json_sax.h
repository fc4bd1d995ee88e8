// Event-level access to JSON: one parser feeding any handler, and a walker that replays a Value as
// the same events. Both the Value tree and the response models are built through this interface.
#pragma once

#include <string_view>

namespace quenbal::json {
class Value;
}

namespace quenbal::json::sax {

// Returning false from any event stops the parse (or the walk) and makes it fail.
class Handler {
  public:
    virtual ~Handler() = default;
    virtual bool Null() = 0;
    virtual bool Bool(bool value) = 0;
    // Numbers arrive as the text they were written with.
    virtual bool RawNumber(std::string_view text) = 0;
    virtual bool String(std::string_view text) = 0;
    virtual bool StartObject() = 0;
    virtual bool Key(std::string_view name) = 0;
    virtual bool EndObject() = 0;
    virtual bool StartArray() = 0;
    virtual bool EndArray() = 0;
};

// Parses exactly one JSON value (white space around it allowed) and reports it as events. Answers
// false for empty text, malformed text, trailing content or a handler that stopped. A parse that fails
// may already have delivered some events; the handler decides what to keep.
bool Parse(std::string_view text, Handler& handler);

// Replays a value as events, in member order.
void Emit(const Value& value, Handler& handler);

}  // namespace quenbal::json::sax
