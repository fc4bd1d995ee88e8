/*
 * Digit filtering, CPF/CNPJ layout and money text use the Brazilian comma and point. FormatMoney
 * rounds on the decimal text of the value rather than on its binary form. The parsers are strict:
 * text is checked character by character, normalised where needed, then read with std::from_chars,
 * which ignores the locale. Any text left over makes a parse fail.
 */
#include "common/formatting.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/text.h"

namespace quenbal {

std::string OnlyNumbers(std::string_view text) {
    std::string digits;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            digits += c;
        }
    }
    return digits;
}

std::string FormatCpfCnpj(std::string_view text) {
    // Blank input gives empty text. Punctuation in the input is dropped, so "123.456.789-09" and
    // "12345678909" both give 123.456.789-09. Any digit count other than 11 or 14 gives empty
    // text.
    if (IsBlank(text)) {
        return {};
    }
    const std::string d = OnlyNumbers(text);
    if (d.size() == 11) {
        return d.substr(0, 3) + "." + d.substr(3, 3) + "." + d.substr(6, 3) + "-" + d.substr(9, 2);
    }
    if (d.size() == 14) {
        return d.substr(0, 2) + "." + d.substr(2, 3) + "." + d.substr(5, 3) + "/" + d.substr(8, 4) + "-" +
               d.substr(12, 2);
    }
    return {};
}

std::string FormatMoney(double value) {
    if (!std::isfinite(value)) {
        value = 0;
    }
    // Round on the decimal digits a person would read (15 significant), not on the binary value, so
    // 1.005 gives 1,01 as it does on paper.
    char buffer[64];
    // %.14e yields 15 significant digits: 1.005 becomes "1.00500000000000e+00", which gives
    // mantissa "100500000000000" and exponent 0.
    std::snprintf(buffer, sizeof buffer, "%.14e", std::fabs(value));
    std::string mantissa;
    for (const char* p = buffer; *p && *p != 'e'; ++p) {
        if (*p != '.') {
            mantissa += *p;
        }
    }
    const int exponent = std::atoi(std::strchr(buffer, 'e') + 1);
    // digits[k] has weight 10^(exponent - k); keep down to 10^-2.
    const int keep = exponent + 3;  // digits to keep: exponent+1 integer digits and 2 decimals
    std::vector<int> digits;
    bool roundUp = false;
    // keep below 0 means the value is under 0.001 and prints as 0,00. With keep 0 (0.005): no
    // digits are kept, but mantissa[0] is '5', so the carry slot becomes 1, padding gives 0,0,1,
    // and the result is "0,01".
    if (keep < 0) {
        digits.assign(3, 0);
    } else {
        for (int k = 0; k < keep; ++k) {
            digits.push_back(k < static_cast<int>(mantissa.size()) ? mantissa[k] - '0' : 0);
        }
        roundUp = keep < static_cast<int>(mantissa.size()) && mantissa[keep] >= '5';
        // The extra leading slot takes a carry out of the top digit: 999.999 rounds to
        // 1,0,0,0,0,0, which prints "1.000,00".
        digits.insert(digits.begin(), 0);  // room for a carry
    }
    if (roundUp) {
        for (int k = static_cast<int>(digits.size()) - 1; k >= 0; --k) {
            if (++digits[k] < 10) {
                break;
            }
            digits[k] = 0;
        }
    }
    while (digits.size() < 3) {
        digits.insert(digits.begin(), 0);
    }
    std::string integer;
    // Everything but the last two digits is the integer part; leading zeros are removed, and an
    // all-zero part becomes "0".
    for (std::size_t k = 0; k + 2 < digits.size(); ++k) {
        integer += static_cast<char>('0' + digits[k]);
    }
    const std::size_t first = integer.find_first_not_of('0');
    integer = first == std::string::npos ? "0" : integer.substr(first);
    std::string grouped;
    for (std::size_t k = 0; k < integer.size(); ++k) {
        // A point goes before each group of three counted from the right: "1234567" becomes
        // "1.234.567".
        if (k > 0 && (integer.size() - k) % 3 == 0) {
            grouped += '.';
        }
        grouped += integer[k];
    }
    const std::string decimals{static_cast<char>('0' + digits[digits.size() - 2]),
                               static_cast<char>('0' + digits[digits.size() - 1])};
    // The minus sign appears only when the rounded text is not zero, so -0.001 gives "0,00", not
    // "-0,00".
    const bool negative = value < 0 && (grouped != "0" || decimals != "00");
    return (negative ? "-" : "") + grouped + "," + decimals;
}

namespace {

// Accepts [sign] digits [sep digits]; `allowEmptyFraction` keeps "5," readable as 5.
std::optional<double> ParseDecimal(std::string_view text, char separator) {
    // No blanks are allowed here. A '-' is kept and a '+' is dropped. The first separator becomes
    // '.', so from_chars can read "-12,5" as "-12.5". A second separator or any other character
    // fails.
    std::string normalized;
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        if (text[i] == '-') {
            normalized += '-';
        }
        ++i;
    }
    bool digits = false;
    bool separatorSeen = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            digits = true;
            normalized += c;
        } else if (c == separator && !separatorSeen) {
            separatorSeen = true;
            normalized += '.';
        } else {
            return std::nullopt;
        }
    }
    // At least one digit is required, so "-", "," or "" alone fail.
    if (!digits) {
        return std::nullopt;
    }
    double value = 0;
    const auto [end, ec] = std::from_chars(normalized.data(), normalized.data() + normalized.size(), value);
    // An out-of-range value, or text that from_chars does not consume completely, fails.
    if (ec != std::errc() || end != normalized.data() + normalized.size()) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

std::optional<double> ParseDecimalBr(std::string_view text) {
    return ParseDecimal(Trim(text), ',');
}

namespace {
template <class T>
std::optional<T> ParseInteger(std::string_view text) {
    // Integer from_chars accepts '-' but not '+', so a leading '+' is removed here. "+-5" is
    // refused so that the sign cannot be doubled.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') {
            return std::nullopt;
        }
    }
    T value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Empty text, trailing characters and out-of-range values fail: "2147483648" gives nothing for
    // 32 bits.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

std::optional<std::int32_t> ParseInt32(std::string_view text) {
    return ParseInteger<std::int32_t>(text);
}

std::optional<std::int64_t> ParseInt64(std::string_view text) {
    return ParseInteger<std::int64_t>(text);
}

std::optional<double> ParseDecimalPoint(std::string_view text) {
    return ParseDecimal(text, '.');
}

std::optional<double> ParseJsonNumber(std::string_view text) {
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars also accepts texts such as "inf" and "nan"; the isfinite test refuses them.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

}  // namespace quenbal
