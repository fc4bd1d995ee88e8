/*
 * Value is a JSON tree node that keeps every scalar as its JSON text, so a number read from input
 * keeps its spelling. An object is an ordered list of members and an array is a vector of items.
 * Parse turns reader events into a tree through DomBuilder. Writing runs sax::Emit over the tree
 * into TextWriter, so reading and writing share one event sequence. at() follows paths such as
 * "items[2].name" through the tree.
 */
#include "common/json.h"

#include <charconv>
#include <cmath>

#include "common/json_sax.h"
#include "common/utf8.h"

namespace quenbal::json {

// A null pointer becomes an empty string.
Value::Value(const char* text) : type_(Type::String), text_(text ? text : "") {}
Value::Value(std::string text) : type_(Type::String), text_(std::move(text)) {}
Value::Value(std::string_view text) : type_(Type::String), text_(text) {}
// Booleans and numbers are stored as the text they will be written as.
Value::Value(bool flag) : type_(Type::Boolean), text_(flag ? "true" : "false") {}
Value::Value(int number) : type_(Type::Number), text_(std::to_string(number)) {}
Value::Value(std::int64_t number) : type_(Type::Number), text_(std::to_string(number)) {}
Value::Value(double number) : type_(Type::Number), text_(NumberText(number)) {}

Value Value::Object() {
    Value v;
    v.type_ = Type::Object;
    return v;
}

Value Value::Array() {
    Value v;
    v.type_ = Type::Array;
    return v;
}

// The text is stored as given, so "1.50" read from input is written back as "1.50".
Value Value::RawNumber(std::string text) {
    Value v;
    v.type_ = Type::Number;
    v.text_ = std::move(text);
    return v;
}

// Does nothing on a non-object. Names are not checked for duplicates; find() returns the first
// member with a name.
Value& Value::add(std::string name, Value value) {
    if (type_ == Type::Object) {
        members_.push_back(Member{std::move(name), std::move(value)});
    }
    return *this;
}

// A linear search in member order; the first match wins.
const Value* Value::find(std::string_view name) const {
    for (const Member& m : members_) {
        if (m.name == name) {
            return &m.value;
        }
    }
    return nullptr;
}

Value* Value::find(std::string_view name) {
    // Reuses the const lookup; casting the result back is valid because this overload is only
    // called on a non-const Value.
    return const_cast<Value*>(static_cast<const Value*>(this)->find(name));
}

std::size_t Value::remove(std::string_view name) {
    // Removes every member with that name and returns how many were removed.
    return std::erase_if(members_, [name](const Member& m) { return m.name == name; });
}

Value& Value::push(Value value) {
    // Does nothing on a non-array.
    if (type_ == Type::Array) {
        items_.push_back(std::move(value));
    }
    return *this;
}

std::size_t Value::size() const {
    switch (type_) {
        case Type::Object:
            return members_.size();
        case Type::Array:
            return items_.size();
        default:
            return 0;
    }
}

namespace {

// Reads "[n]" at the front of `path`; answers false when the text is not an index.
bool TakeIndex(std::string_view& path, std::size_t& index) {
    const std::size_t close = path.find(']');
    // Requires '[', a later ']', and at least one character between them. "[]", "[x]" and "[-1]"
    // are refused. The path is consumed only when the index is read.
    if (path.empty() || path.front() != '[' || close == std::string_view::npos || close == 1) {
        return false;
    }
    const std::string_view digits = path.substr(1, close - 1);
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
    if (ec != std::errc() || end != digits.data() + digits.size()) {
        return false;
    }
    path.remove_prefix(close + 1);
    return true;
}

}  // namespace

// For "items[2].name": the '[' step checks for an array and the bounds, and the name step drops
// one leading dot and reads up to the next '.' or '['. An empty path returns this Value. A missing
// member or an empty name (as in "a..b") returns nullptr.
const Value* Value::at(std::string_view path) const {
    const Value* current = this;
    while (!path.empty() && current) {
        if (path.front() == '[') {
            std::size_t index = 0;
            if (!TakeIndex(path, index) || !current->isArray() || index >= current->items_.size()) {
                return nullptr;
            }
            current = &current->items_[index];
        } else {
            if (path.front() == '.') {
                path.remove_prefix(1);
            }
            const std::size_t end = path.find_first_of(".[");
            const std::string_view name = path.substr(0, end);
            if (name.empty() || !current->isObject()) {
                return nullptr;
            }
            current = current->find(name);
            // The delimiter stays in the path so the next pass sees '.' or '['.
            path.remove_prefix(end == std::string_view::npos ? path.size() : end);
        }
    }
    return current;
}

bool Value::operator==(const Value& other) const {
    // Members are compared in order, so the same members in a different order are not equal.
    return type_ == other.type_ && text_ == other.text_ && items_ == other.items_ &&
           members_ == other.members_;
}

namespace {

// Builds a Value tree from reader events; refuses nesting deeper than kMaxDepth.
class DomBuilder : public sax::Handler {
  public:
    bool Null() override { return put(Value()); }
    bool Bool(bool b) override { return put(Value(b)); }
    bool RawNumber(std::string_view text) override { return put(Value::RawNumber(std::string(text))); }
    bool String(std::string_view text) override { return put(Value(text)); }
    bool StartObject() override { return open(Value::Object()); }
    bool Key(std::string_view name) override {
        key_.assign(name);
        return true;
    }
    bool EndObject() override { return close(); }
    bool StartArray() override { return open(Value::Array()); }
    bool EndArray() override { return close(); }

    // Used after a successful parse; it is empty when no value event arrived.
    std::optional<Value> take() { return std::move(root_); }

  private:
    // Puts the value at the root, at the end of the open array, or under the last key in the open
    // object, and returns where it now lives. Pointers on the stack stay valid because nothing is
    // appended to a container's parent until that container is closed.
    Value* place(Value v) {
        if (stack_.empty()) {
            root_ = std::move(v);
            return &*root_;
        }
        Value& parent = *stack_.back();
        if (parent.isArray()) {
            parent.push(std::move(v));
            return &parent.items().back();
        }
        parent.add(std::move(key_), std::move(v));
        return &parent.members().back().value;
    }
    bool put(Value v) {
        place(std::move(v));
        return true;
    }
    bool open(Value v) {
        // Once kMaxDepth containers are open, returning false makes the reader stop.
        if (static_cast<int>(stack_.size()) >= kMaxDepth) {
            return false;
        }
        stack_.push_back(place(std::move(v)));
        return true;
    }
    bool close() {
        // Pops without checking, relying on the reader to send balanced start and end events.
        stack_.pop_back();
        return true;
    }

    std::optional<Value> root_;
    std::vector<Value*> stack_;
    std::string key_;
};

}  // namespace

std::optional<Value> Parse(std::string_view text) {
    DomBuilder builder;
    if (!sax::Parse(text, builder)) {
        return std::nullopt;
    }
    return builder.take();
}

// A scalar root produces one event. Otherwise each Frame remembers the next child of its container
// to emit, and the end event is sent once that index reaches the size. Any handler call that
// returns false ends the walk at once.
void sax::Emit(const Value& value, Handler& handler) {
    // Iterative walk with an explicit stack, so a deep tree cannot exhaust the call stack.
    struct Frame {
        const Value* value;
        std::size_t next;
    };
    auto scalar = [&handler](const Value& v) {
        switch (v.type()) {
            case Type::Null:
                return handler.Null();
            case Type::Boolean:
                return handler.Bool(v.boolean());
            case Type::Number:
                return handler.RawNumber(v.text());
            case Type::String:
                return handler.String(v.text());
            default:
                // Containers never reach here; they go through `open`.
                return true;
        }
    };
    auto open = [&handler](const Value& v) {
        return v.isObject() ? handler.StartObject() : handler.StartArray();
    };
    if (!value.isObject() && !value.isArray()) {
        scalar(value);
        return;
    }
    std::vector<Frame> stack{{&value, 0}};
    if (!open(value)) {
        return;
    }
    while (!stack.empty()) {
        // `top` may be invalidated by push_back below; it is used only before that, including the
        // increment of `next`.
        Frame& top = stack.back();
        const Value& container = *top.value;
        if (top.next >= container.size()) {
            const bool ok = container.isObject() ? handler.EndObject() : handler.EndArray();
            stack.pop_back();
            if (!ok) {
                return;
            }
            continue;
        }
        const Value* child = nullptr;
        if (container.isObject()) {
            const Member& m = container.members()[top.next++];
            if (!handler.Key(m.name)) {
                return;
            }
            child = &m.value;
        } else {
            child = &container.items()[top.next++];
        }
        if (child->isObject() || child->isArray()) {
            if (!open(*child)) {
                return;
            }
            stack.push_back({child, 0});
        } else if (!scalar(*child)) {
            return;
        }
    }
}

namespace {

void AppendHex4(std::string& out, unsigned unit) {
    static const char* kHex = "0123456789ABCDEF";
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) {
        out += kHex[(unit >> shift) & 0xF];
    }
}

void AppendString(std::string& out, std::string_view text, Escaping escaping) {
    out += '"';
    if (escaping == Escaping::Ascii) {
        for (char32_t cp : utf8::Decode(text)) {
            if (cp == '"') {
                out += "\\\"";
            } else if (cp == '\\') {
                out += "\\\\";
            } else if (cp < 32 || cp > 127) {
                if (cp > 0xFFFF) {
                    const char32_t v = cp - 0x10000;
                    AppendHex4(out, 0xD800 + (v >> 10));
                    AppendHex4(out, 0xDC00 + (v & 0x3FF));
                } else {
                    AppendHex4(out, cp);
                }
            } else {
                out += static_cast<char>(cp);
            }
        }
    } else {
        for (char c : text) {
            switch (c) {
                case '"':
                    out += "\\\"";
                    break;
                case '\\':
                    out += "\\\\";
                    break;
                case '/':
                    out += "\\/";
                    break;
                case '\b':
                    out += "\\b";
                    break;
                case '\t':
                    out += "\\t";
                    break;
                case '\n':
                    out += "\\n";
                    break;
                case '\f':
                    out += "\\f";
                    break;
                case '\r':
                    out += "\\r";
                    break;
                default:
                    if (static_cast<unsigned char>(c) < 32) {
                        AppendHex4(out, static_cast<unsigned char>(c));
                    } else {
                        out += c;
                    }
            }
        }
    }
    out += '"';
}

void AppendScalar(std::string& out, const Value& v, Escaping escaping) {
    switch (v.type()) {
        case Type::Null:
            out += "null";
            break;
        case Type::Boolean:
        // Booleans and numbers are written as their stored text.
        case Type::Number:
            out += v.text();
            break;
        case Type::String:
            AppendString(out, v.text(), escaping);
            break;
        default:
            break;
    }
}

// Writes through the same event walk as everything else; `indent` 0 means compact.
class TextWriter : public sax::Handler {
  public:
    TextWriter(std::string& out, Escaping escaping, int indent)
        : out_(out), escaping_(escaping), indent_(indent) {}

    bool Null() override { return scalar(Value()); }
    bool Bool(bool b) override { return scalar(Value(b)); }
    bool RawNumber(std::string_view text) override { return scalar(Value::RawNumber(std::string(text))); }
    bool String(std::string_view text) override {
        beforeValue();
        AppendString(out_, text, escaping_);
        return true;
    }
    bool Key(std::string_view name) override {
        separate();
        AppendString(out_, name, escaping_);
        out_ += indent_ ? ": " : ":";
        afterKey_ = true;
        return true;
    }
    bool StartObject() override { return open('{'); }
    bool EndObject() override { return close('}'); }
    bool StartArray() override { return open('['); }
    bool EndArray() override { return close(']'); }

  private:
    // Counts items already written at one nesting level, so a comma goes before every item after
    // the first.
    struct Level {
        int count = 0;
    };
    // An indent of 0 writes no line breaks, which keeps the output compact.
    void newline() {
        if (indent_) {
            out_ += '\n';
            out_.append(levels_.size() * static_cast<std::size_t>(indent_), ' ');
        }
    }
    // Comma and line break before a member or an array item.
    void separate() {
        if (!levels_.empty()) {
            if (levels_.back().count++ > 0) {
                out_ += ',';
            }
            newline();
        }
    }
    // A value right after its key gets no separator, because Key already wrote the comma and the
    // line break.
    void beforeValue() {
        if (afterKey_) {
            afterKey_ = false;
        } else {
            separate();
        }
    }
    bool scalar(const Value& v) {
        beforeValue();
        AppendScalar(out_, v, escaping_);
        return true;
    }
    bool open(char bracket) {
        beforeValue();
        out_ += bracket;
        levels_.push_back({});
        return true;
    }
    bool close(char bracket) {
        // An empty container closes on the same line ("{}", "[]"). A non-empty one breaks the line
        // first, at the outer level's indent, since its level is popped before newline().
        const bool empty = levels_.back().count == 0;
        levels_.pop_back();
        if (!empty) {
            newline();
        }
        out_ += bracket;
        return true;
    }

    std::string& out_;
    Escaping escaping_;
    int indent_;
    bool afterKey_ = false;
    std::vector<Level> levels_;
};

}  // namespace

std::string WriteCompact(const Value& value, Escaping escaping) {
    std::string out;
    TextWriter writer(out, escaping, 0);
    sax::Emit(value, writer);
    return out;
}

std::string WritePretty(const Value& value, int indent) {
    std::string out;
    // Pretty output always escapes to ASCII; an indent of 0 or less becomes 4.
    TextWriter writer(out, Escaping::Ascii, indent > 0 ? indent : 4);
    sax::Emit(value, writer);
    return out;
}

// Non-finite numbers, which JSON cannot express, become "0". to_chars gives the shortest text that
// reads back to the same double: 0.1 gives "0.1".
std::string NumberText(double number) {
    if (!std::isfinite(number)) {
        return "0";
    }
    char buffer[64];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, number);
    if (ec != std::errc()) {
        return "0";
    }
    return std::string(buffer, end);
}

}  // namespace quenbal::json
