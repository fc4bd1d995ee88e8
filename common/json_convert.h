// How one JSON token reads as an integer, a real or a text. The response models, the JSON helpers
// and the till configuration all follow these rules:
//   number without fraction/exponent within 32 bits -> integer; any number -> real; its text as written
//   string with a decimal integer -> integer and real; with a point decimal -> real only
//   true/false -> 1/0 and "true"/"false"; null, objects and arrays -> 0 and empty text
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quenbal::json {

class Value;

enum class Token { Null, Boolean, Number, String, Container };

std::int32_t IntegerOf(Token token, std::string_view text);
// The same within 64 bits.
std::int64_t BigIntegerOf(Token token, std::string_view text);
double RealOf(Token token, std::string_view text);
std::string TextOf(Token token, std::string_view text);

Token TokenOf(const Value& value);
std::int32_t IntegerOf(const Value* value);
double RealOf(const Value* value);
std::string TextOf(const Value* value);

}  // namespace quenbal::json
