// JSON values as the platform and our files use them.
//
// Objects keep their members in order and may hold the same name twice (an added pair is appended);
// look-up by name finds the first member. A number keeps the text it was written with, so a text
// field read from the number 7.50 is "7.50". Parsing never throws.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quenbal::json {

enum class Type { Null, Boolean, Number, String, Array, Object };

struct Member;

class Value {
  public:
    Value() = default;  // null
    Value(const char* text);
    Value(std::string text);
    Value(std::string_view text);
    Value(bool flag);
    Value(int number);
    Value(std::int64_t number);
    Value(double number);

    static Value Object();
    static Value Array();
    // A number from its JSON text, kept as written (the caller guarantees it is a valid JSON number).
    static Value RawNumber(std::string text);

    Type type() const { return type_; }
    bool isNull() const { return type_ == Type::Null; }
    bool isBoolean() const { return type_ == Type::Boolean; }
    bool isNumber() const { return type_ == Type::Number; }
    bool isString() const { return type_ == Type::String; }
    bool isArray() const { return type_ == Type::Array; }
    bool isObject() const { return type_ == Type::Object; }

    // The content of a string, the text of a number, "true"/"false" for a Boolean, empty otherwise.
    const std::string& text() const { return text_; }
    bool boolean() const { return type_ == Type::Boolean && text_ == "true"; }

    // Objects. add() appends even when the name exists already; on a non-object it does nothing.
    Value& add(std::string name, Value value);
    const Value* find(std::string_view name) const;
    Value* find(std::string_view name);
    // Removes every member of that name; answers how many went.
    std::size_t remove(std::string_view name);
    const std::vector<Member>& members() const { return members_; }
    std::vector<Member>& members() { return members_; }

    // Arrays. push() on a non-array does nothing.
    Value& push(Value value);
    const std::vector<Value>& items() const { return items_; }
    std::vector<Value>& items() { return items_; }

    // Number of members or items; 0 for scalars.
    std::size_t size() const;

    // Path look-up: member names joined by ".", array elements by "[n]" (registros[0].fmp_idpk).
    const Value* at(std::string_view path) const;

    bool operator==(const Value& other) const;

  private:
    Type type_ = Type::Null;
    std::string text_;
    std::vector<Value> items_;
    std::vector<Member> members_;
};

struct Member {
    std::string name;
    Value value;
    bool operator==(const Member& other) const = default;
};

// Parses exactly one JSON value, with leading and trailing white space allowed. Empty text, or text
// that is not exactly one complete value, gives no value. Deeply nested input (more than
// kMaxDepth levels) is refused as well, so no caller can be driven into a stack overflow.
inline constexpr int kMaxDepth = 512;
std::optional<Value> Parse(std::string_view text);

// How strings are escaped by the writers.
enum class Escaping {
    // Every character below 32 and above 127 as \u plus four upper-case hex digits; the text is ASCII.
    Ascii,
    // The return file of the point-of-sale bridge: \" \\ \/ and \b \t \n \f \r; other characters
    // are written as themselves, except the remaining control characters, which become \u00XX so
    // the file always stays valid JSON.
    ReturnFile,
};

// Compact text without white space between tokens.
std::string WriteCompact(const Value& value, Escaping escaping = Escaping::Ascii);
// Indented text: one member or item per line, `indent` spaces per level, "name": value.
std::string WritePretty(const Value& value, int indent = 4);

// A JSON number text for a double: the shortest text that reads back as the same value.
std::string NumberText(double number);

}  // namespace quenbal::json
