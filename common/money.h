// Amounts of money as integer cents, from the moment they are read to the moment they are sent.
// A binary double cannot hold 1.005 or 0.1 exactly: an amount kept as a double may be shown as one
// value and charged as another. Text is read exactly, digit by digit; the only doubles left are the
// platform's own answers and the client library's request field, where `Reais` gives the double
// whose shortest text is exactly the cents' decimal text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quenbal {

using Centavos = std::int64_t;

// The largest amount a charge may have: eleven digits, 999.999.999,99 (the charge screen's box).
inline constexpr Centavos kMaxCentavosCobranca = 99'999'999'999;

// What reading an amount gave.
enum class TLeituraValor {
    Valido,
    NaoNumero,        // not a decimal number at all
    MaisDeDuasCasas,  // a fraction of a cent (trailing zeros do not count: 12.500 is 12,50)
    Negativo,
    Zero,
    AcimaDoLimite,  // above kMaxCentavosCobranca
};

struct TValorLido {
    TLeituraValor leitura = TLeituraValor::NaoNumero;
    Centavos centavos = 0;  // meaningful when Valido
    bool valido() const { return leitura == TLeituraValor::Valido; }
};

// The rules of a number's text.
enum class TFormatoNumero {
    Json,          // a JSON number: "-"?, digits, "." digits, exponent allowed
    TextoPonto,    // a text with an optional "." fraction: [+-] digits [. digits], blanks around
    TextoVirgula,  // the same with "," (Brazilian), blanks around
};

// A charge amount from its text: exact, at most two decimals, above zero and within the cap.
TValorLido LerValorCobranca(std::string_view text, TFormatoNumero formato);

// An amount the platform sent (any number text): exact when it has two decimals or fewer, else
// rounded half away from zero to the cent. Nothing when it is not a number or too large.
std::optional<Centavos> CentavosDeTexto(std::string_view jsonNumber);
// The same for a double the platform's answer was already read into.
Centavos CentavosDeReais(double reais);

// "###,###,##0.00" of exact cents: thousands with ".", two decimals after ",".
std::string FormatCentavos(Centavos valor);
// The decimal text of cents/100 with a point and no needless zeros (1250 -> "12.5", 100 -> "1",
// 1 -> "0.01"): the JSON number the platform receives.
std::string TextoDecimal(Centavos valor);
// The double for the client library's amount field; its shortest text is TextoDecimal.
double Reais(Centavos valor);

}  // namespace quenbal
