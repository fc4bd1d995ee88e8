/*
 * Covers money held as integer Centavos. Charge amounts are read strictly, with a reason for each
 * refusal, and platform amounts are read with rounding. Cents are written both as display text and
 * as decimal text for sending, and the tests check that the shown, sent and JSON-written forms
 * agree.
 */
#include "common/money.h"

#include <gtest/gtest.h>

#include "common/json.h"

namespace quenbal {
namespace {

using L = TLeituraValor;

TEST(Money, ChargeAmountsAreReadExactlyOrRefused) {
    struct Case {
        const char* text;
        TFormatoNumero formato;
        L leitura;
        Centavos centavos;
    };
    constexpr auto J = TFormatoNumero::Json;
    constexpr auto P = TFormatoNumero::TextoPonto;
    constexpr auto V = TFormatoNumero::TextoVirgula;
    // J follows JSON grammar, so leading zeros, a plus sign, "1." and ".5" are refused. P accepts
    // a plus sign and V accepts surrounding blanks. Exponents apply exactly: 125e-1 is 12.50,
    // which is 1250 cents.
    const Case cases[] = {
        {"12.5", J, L::Valido, 1250},
        {"12.50", J, L::Valido, 1250},
        {"12.500", J, L::Valido, 1250},  // the same value: trailing zeros are not a fraction of a cent
        {"0.01", J, L::Valido, 1},
        {"1e3", J, L::Valido, 100000},
        {"1.5E+1", J, L::Valido, 1500},
        {"125e-1", J, L::Valido, 1250},
        {"999999999.99", J, L::Valido, 99999999999},
        {"1.005", J, L::MaisDeDuasCasas, 0},
        {"10.005", J, L::MaisDeDuasCasas, 0},
        {"2.675", J, L::MaisDeDuasCasas, 0},
        {"0.001", J, L::MaisDeDuasCasas, 0},
        {"1e-3", J, L::MaisDeDuasCasas, 0},
        {"0", J, L::Zero, 0},
        {"-0.00", J, L::Zero, 0},
        {"0e5", J, L::Zero, 0},
        {"-1", J, L::Negativo, 0},
        {"-0.001", J, L::Negativo, 0},
        {"1000000000", J, L::AcimaDoLimite, 0},
        {"999999999.991", J, L::AcimaDoLimite, 0},  // beyond the cap before it is a fraction
        {"1e300", J, L::AcimaDoLimite, 0},
        {"1e99999999999999999999", J, L::AcimaDoLimite, 0},
        {"1e-99999999999999999999", J, L::MaisDeDuasCasas, 0},
        {"01", J, L::NaoNumero, 0},
        {"+1", J, L::NaoNumero, 0},
        {"1.", J, L::NaoNumero, 0},
        {".5", J, L::NaoNumero, 0},
        {"1e", J, L::NaoNumero, 0},
        {" 1", J, L::NaoNumero, 0},
        {"12,50", V, L::Valido, 1250},
        {" 12,5 ", V, L::Valido, 1250},
        {"12.50", P, L::Valido, 1250},
        {"+7", P, L::Valido, 700},
        {"12,50", P, L::NaoNumero, 0},
        {"1.234,50", V, L::NaoNumero, 0},
        {"1e3", P, L::NaoNumero, 0},
        {"1,005", V, L::MaisDeDuasCasas, 0},
        {"", P, L::NaoNumero, 0},
        {"R$ 5", V, L::NaoNumero, 0},
    };
    // The order of checks shows in the results. Zero wins over the sign ("-0.00" is Zero), and the
    // sign wins over precision ("-0.001" is Negativo). The cap also wins over precision, and an
    // exponent too long to hold still gives AcimaDoLimite or MaisDeDuasCasas rather than a wrong
    // value.
    for (const Case& c : cases) {
        const TValorLido lido = LerValorCobranca(c.text, c.formato);
        EXPECT_EQ(lido.leitura, c.leitura) << c.text;
        EXPECT_EQ(lido.centavos, c.centavos) << c.text;
    }
}

// Platform amounts are not refused for precision. They round half away from zero to the cent:
// 1.005 gives 101, -1.005 gives -101 and 0.0049 gives 0. Text that is not a number, or too large,
// gives nullopt, and CentavosDeReais turns 1e300 into 0.
TEST(Money, PlatformAmountsRoundToTheCent) {
    const std::pair<const char*, std::optional<Centavos>> cases[] = {
        {"12.5", 1250}, {"1.005", 101}, {"1.004", 100},        {"-1.005", -101},        {"0.005", 1},
        {"0.0049", 0},  {"7", 700},     {"abc", std::nullopt}, {"1e300", std::nullopt},
    };
    for (const auto& [text, cents] : cases) {
        EXPECT_EQ(CentavosDeTexto(text), cents) << text;
    }
    EXPECT_EQ(CentavosDeReais(1.01), 101);
    EXPECT_EQ(CentavosDeReais(1e300), 0);
}

TEST(Money, CentsAreShownAndSentAsTheSameValue) {
    const std::tuple<Centavos, const char*, const char*> cases[] = {
        {0, "0,00", "0"},
        {1, "0,01", "0.01"},
        {10, "0,10", "0.1"},
        {101, "1,01", "1.01"},
        {1001, "10,01", "10.01"},
        {1250, "12,50", "12.5"},
        {268, "2,68", "2.68"},
        {123456789, "1.234.567,89", "1234567.89"},
        {99999999999, "999.999.999,99", "999999999.99"},
        {-101, "-1,01", "-1.01"},
    };
    for (const auto& [cents, shown, sent] : cases) {
        EXPECT_EQ(FormatCentavos(cents), shown);
        EXPECT_EQ(TextoDecimal(cents), sent);
        // The client library's double field writes exactly that text.
        EXPECT_EQ(json::NumberText(Reais(cents)), sent);
    }
}

}  // namespace
}  // namespace quenbal
