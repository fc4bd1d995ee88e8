/*
 * Reads decimal text into whole cents and writes cents back as text. ReadDecimal splits a number
 * in one of three formats into sign, significant digits and a power of ten, and ToCents turns that
 * into whole cents while noting any dropped fraction of a cent. LerValorCobranca classifies a
 * charge amount as not a number, zero, negative, over the cap, with more than two places, or
 * valid, while CentavosDeTexto rounds a JSON number half up to the cent. The formatters print
 * cents with '.' thousands groups and a ',' decimal, or as a short point decimal.
 */
#include "common/money.h"

#include <cmath>

#include "common/text.h"

namespace quenbal {

namespace {

// A decimal number as read: value = (negative ? -1 : 1) * digits * 10^exponent, digits without
// leading or trailing zeros (empty for zero).
struct Decimal {
    bool negative = false;
    std::string digits;
    long exponent = 0;
};

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Exponents beyond this are all "too large" or "a fraction of a cent"; clamping keeps the
// arithmetic in range whatever the text says.
constexpr long kMaxExponent = 100000;

// Json keeps surrounding spaces, so they make it fail, refuses a plus sign and leading zeros, and
// alone accepts an exponent; the other formats trim and accept '+'. The separator is ',' only for
// TextoVirgula.
std::optional<Decimal> ReadDecimal(std::string_view text, TFormatoNumero formato) {
    if (formato != TFormatoNumero::Json) {
        text = Trim(text);
    }
    const char separator = formato == TFormatoNumero::TextoVirgula ? ',' : '.';
    Decimal d;
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '-' || (text[i] == '+' && formato != TFormatoNumero::Json))) {
        d.negative = text[i] == '-';
        ++i;
    }
    std::string integer;
    while (i < text.size() && IsDigit(text[i])) {
        integer += text[i++];
    }
    // Every format needs an integer digit, so ".5" fails; Json also refuses "05" but accepts "0".
    if (integer.empty() || (formato == TFormatoNumero::Json && integer.size() > 1 && integer[0] == '0')) {
        return std::nullopt;
    }
    std::string fraction;
    if (i < text.size() && text[i] == separator) {
        ++i;
        while (i < text.size() && IsDigit(text[i])) {
            fraction += text[i++];
        }
        if (fraction.empty()) {
            return std::nullopt;
        }
    }
    long exponent = 0;
    if (formato == TFormatoNumero::Json && i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool negativeExponent = false;
        if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
            negativeExponent = text[i] == '-';
            ++i;
        }
        // A bare "1e" or "1e+" fails here; "1ex" reads no exponent digits and fails at the final
        // end check.
        if (i == text.size()) {
            return std::nullopt;
        }
        for (; i < text.size() && IsDigit(text[i]); ++i) {
            // Clamping at each step keeps the exponent at most kMaxExponent, so 1e999999 reads as
            // 1e100000 without overflowing.
            exponent = std::min(kMaxExponent, exponent * 10 + (text[i] - '0'));
        }
        exponent = negativeExponent ? -exponent : exponent;
    }
    if (i != text.size()) {
        return std::nullopt;
    }
    d.digits = integer + fraction;
    // For "12.50": digits "1250" and exponent -2; the trimming below leaves digits "125" and
    // exponent -1.
    d.exponent = exponent - static_cast<long>(fraction.size());
    const std::size_t first = d.digits.find_first_not_of('0');
    // All zeros, "-0.00" included, give empty digits, which every caller treats as zero.
    if (first == std::string::npos) {
        d.digits.clear();
        d.exponent = 0;
        return d;
    }
    d.digits.erase(0, first);
    while (d.digits.back() == '0') {
        d.digits.pop_back();
        ++d.exponent;
    }
    return d;
}

// Whole cents of `d` (its magnitude), when they fit the cap's order of magnitude; `rest` tells
// whether digits below the cent were dropped and `roundUp` whether they were half a cent or more.
struct Cents {
    bool tooLarge = false;
    Centavos value = 0;
    bool rest = false;
    bool roundUp = false;
};

Cents ToCents(const Decimal& d) {
    Cents c;
    if (d.digits.empty()) {
        return c;
    }
    // For 12.5 (digits "125", exponent -1): centsExponent 1, wholeDigits 4, and the loop below
    // builds 1250.
    const long centsExponent = d.exponent + 2;  // value in cents = digits * 10^centsExponent
    const long wholeDigits = static_cast<long>(d.digits.size()) + centsExponent;
    if (wholeDigits > 17) {
        c.tooLarge = true;  // more than 10^17 cents: far beyond any amount
        return c;
    }
    for (long k = 0; k < wholeDigits; ++k) {
        // Positions past the digits add zeros; digits past wholeDigits are dropped, and a
        // wholeDigits of zero or less leaves value 0.
        c.value = c.value * 10 + (k < static_cast<long>(d.digits.size()) ? d.digits[k] - '0' : 0);
    }
    if (centsExponent < 0) {
        c.rest = true;
        const long next = wholeDigits;  // index of the first digit below the cent
        // For 0.005 (digits "5", exponent -3): centsExponent -1, wholeDigits 0, value 0, and digit
        // '5' rounds up. A negative next means the first digit lies more than one place below the
        // cent, which is always under half a cent.
        c.roundUp = next >= 0 && d.digits[static_cast<std::size_t>(next)] >= '5';
    }
    return c;
}

}  // namespace

TValorLido LerValorCobranca(std::string_view text, TFormatoNumero formato) {
    const std::optional<Decimal> d = ReadDecimal(text, formato);
    if (!d) {
        return {TLeituraValor::NaoNumero, 0};
    }
    if (d->digits.empty()) {
        return {TLeituraValor::Zero, 0};
    }
    // Zero is checked first, so "-0" reads as Zero rather than Negativo.
    if (d->negative) {
        return {TLeituraValor::Negativo, 0};
    }
    const Cents c = ToCents(*d);
    // The cap with a dropped fraction lies just above the cap, so it counts as over the limit
    // before the two-places check.
    if (c.tooLarge || c.value > kMaxCentavosCobranca || (c.rest && c.value == kMaxCentavosCobranca)) {
        return {TLeituraValor::AcimaDoLimite, 0};
    }
    if (c.rest) {
        return {TLeituraValor::MaisDeDuasCasas, 0};
    }
    return {TLeituraValor::Valido, c.value};
}

std::optional<Centavos> CentavosDeTexto(std::string_view jsonNumber) {
    const std::optional<Decimal> d = ReadDecimal(jsonNumber, TFormatoNumero::Json);
    if (!d) {
        return std::nullopt;
    }
    const Cents c = ToCents(*d);
    if (c.tooLarge) {
        return std::nullopt;
    }
    // The magnitude is rounded and the sign applied after, so -0.005 gives -1 cent: halves go away
    // from zero.
    const Centavos magnitude = c.value + (c.roundUp ? 1 : 0);
    return d->negative ? -magnitude : magnitude;
}

Centavos CentavosDeReais(double reais) {
    // Non-finite values and magnitudes over 1e15 reais give 0, which keeps reais * 100 within
    // llround's range.
    if (!std::isfinite(reais) || std::fabs(reais) > 1e15) {
        return 0;
    }
    return std::llround(reais * 100.0);
}

std::string FormatCentavos(Centavos valor) {
    const bool negative = valor < 0;
    // The magnitude as unsigned, so even the lowest value has one.
    const unsigned long long magnitude =
        negative ? 0ULL - static_cast<unsigned long long>(valor) : static_cast<unsigned long long>(valor);
    // For 123456789 cents: integer "1234567", grouped "1.234.567", result "1.234.567,89".
    const std::string integer = std::to_string(magnitude / 100);
    std::string grouped;
    for (std::size_t k = 0; k < integer.size(); ++k) {
        if (k > 0 && (integer.size() - k) % 3 == 0) {
            grouped += '.';
        }
        grouped += integer[k];
    }
    const unsigned cents = static_cast<unsigned>(magnitude % 100);
    return (negative ? "-" : "") + grouped + "," + static_cast<char>('0' + cents / 10) +
           static_cast<char>('0' + cents % 10);
}

std::string TextoDecimal(Centavos valor) {
    const bool negative = valor < 0;
    const unsigned long long magnitude =
        negative ? 0ULL - static_cast<unsigned long long>(valor) : static_cast<unsigned long long>(valor);
    std::string text = (negative ? "-" : "") + std::to_string(magnitude / 100);
    const unsigned cents = static_cast<unsigned>(magnitude % 100);
    // Trailing zeros go: 1200 gives "12", 1250 gives "12.5" and 1205 gives "12.05".
    if (cents != 0) {
        text += '.';
        text += static_cast<char>('0' + cents / 10);
        if (cents % 10 != 0) {
            text += static_cast<char>('0' + cents % 10);
        }
    }
    return text;
}

double Reais(Centavos valor) {
    return static_cast<double>(valor) / 100.0;
}

}  // namespace quenbal
