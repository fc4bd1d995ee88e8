// Tax numbers, amounts and numbers in the Brazilian Portuguese settings the program always uses,
// whatever the machine's locale: decimal comma, thousands point.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quenbal {

// The decimal digits of `text`, in order.
std::string OnlyNumbers(std::string_view text);
// ddd.ddd.ddd-dd for 11 digits (CPF), dd.ddd.ddd/dddd-dd for 14 (CNPJ), empty otherwise.
std::string FormatCpfCnpj(std::string_view text);

// "###,###,##0.00": thousands grouped with ".", two decimals after ",", half away from zero.
std::string FormatMoney(double value);

// Brazilian number text: optional sign, digits, optional "," and digits (no thousands separator),
// blanks around it allowed.
std::optional<double> ParseDecimalBr(std::string_view text);

// Strict readings of JSON-ish text, shared by the JSON helpers and the response models.
// A decimal integer: optional sign and digits only, within 32 bits.
std::optional<std::int32_t> ParseInt32(std::string_view text);
// The same for 64-bit integers (platform identifiers).
std::optional<std::int64_t> ParseInt64(std::string_view text);
// A decimal integer or a number with a point as decimal separator (no exponent).
std::optional<double> ParseDecimalPoint(std::string_view text);
// A JSON number text (fraction and exponent allowed); nothing when out of range.
std::optional<double> ParseJsonNumber(std::string_view text);

}  // namespace quenbal
