/*
 * Turns one JSON token into an integer, a real or a text according to its kind and written text,
 * and maps a Value to its token so the pointer overloads read tree nodes by the same rules. A null
 * pointer, null, objects and arrays read as 0 or empty text, and text the number readers cannot
 * parse falls back to 0 through value_or.
 */
#include "common/json_convert.h"

#include "common/formatting.h"
#include "common/json.h"

namespace quenbal::json {

std::int32_t IntegerOf(Token token, std::string_view text) {
    switch (token) {
        case Token::Boolean:
            return text == "true" ? 1 : 0;
        case Token::Number:
        case Token::String:
            return ParseInt32(text).value_or(0);
        default:
            return 0;
    }
}

std::int64_t BigIntegerOf(Token token, std::string_view text) {
    switch (token) {
        case Token::Boolean:
            return text == "true" ? 1 : 0;
        case Token::Number:
        case Token::String:
            return ParseInt64(text).value_or(0);
        default:
            return 0;
    }
}

double RealOf(Token token, std::string_view text) {
    switch (token) {
        case Token::Boolean:
            return text == "true" ? 1.0 : 0.0;
        case Token::Number:
            // Numbers are read with JSON number syntax and strings as a point decimal; either
            // gives 0.0 when unreadable.
            return ParseJsonNumber(text).value_or(0.0);
        case Token::String:
            return ParseDecimalPoint(text).value_or(0.0);
        default:
            return 0.0;
    }
}

std::string TextOf(Token token, std::string_view text) {
    switch (token) {
        case Token::Boolean:
        case Token::Number:
        case Token::String:
            // A number keeps its written text, so 7.50 gives "7.50"; a Boolean's text is already
            // "true" or "false".
            return std::string(text);
        default:
            return {};
    }
}

Token TokenOf(const Value& value) {
    switch (value.type()) {
        case Type::Null:
            return Token::Null;
        case Type::Boolean:
            return Token::Boolean;
        case Type::Number:
            return Token::Number;
        case Type::String:
            return Token::String;
        // Array and Object both become Container, which every reader above turns into 0 or empty
        // text.
        default:
            return Token::Container;
    }
}

// A null pointer, as a failed path look-up returns, reads as 0, 0.0 or empty text without touching
// the value.
std::int32_t IntegerOf(const Value* value) {
    return value ? IntegerOf(TokenOf(*value), value->text()) : 0;
}
double RealOf(const Value* value) {
    return value ? RealOf(TokenOf(*value), value->text()) : 0.0;
}
std::string TextOf(const Value* value) {
    return value ? TextOf(TokenOf(*value), value->text()) : std::string();
}

}  // namespace quenbal::json
