/*
 * Pins down the text helpers in common/formatting: digit stripping, CPF/CNPJ masking, money
 * rendering with a comma decimal and dot grouping, and the strict number readers. Each
 * table-driven test streams its input on failure, so a broken case names itself.
 */
#include "common/formatting.h"

#include <gtest/gtest.h>

namespace quenbal {
namespace {

TEST(Formatting, OnlyNumbers) {
    EXPECT_EQ(OnlyNumbers("R$ 1.234,56"), "123456");
    EXPECT_EQ(OnlyNumbers("   "), "");
    EXPECT_EQ(OnlyNumbers("abc"), "");
}

// Only 11 or 14 digits get a mask. Any other count, including 12 and 13, gives an empty string. An
// already masked value is reduced to its digits and masked again, so it comes back unchanged.
TEST(Formatting, FormatCpfCnpj) {
    const std::pair<const char*, const char*> cases[] = {
        {"12345678901", "123.456.789-01"},
        {"123.456.789-01", "123.456.789-01"},
        {"12345678000190", "12.345.678/0001-90"},
        {"12.345.678/0001-90", "12.345.678/0001-90"},
        {"12345", ""},
        {"123456789012", ""},
        {"1234567890123", ""},
        {"", ""},
        {"   ", ""},
    };
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(FormatCpfCnpj(in), out) << in;
    }
}

// 1.005 has no exact double and sits slightly below it, yet it must show 1,01. 999.995 must carry
// into a new thousands group. -0.001 rounds to zero and prints without a minus sign.
TEST(Formatting, FormatMoneyGroupsAndRoundsHalfAwayFromZero) {
    const std::pair<double, const char*> cases[] = {
        {0, "0,00"},       {1234.5, "1.234,50"},  {12.5, "12,50"},
        {1.005, "1,01"},   {0.005, "0,01"},       {0.004, "0,00"},
        {-1.005, "-1,01"}, {999.995, "1.000,00"}, {1234567.891, "1.234.567,89"},
        {-0.001, "0,00"},  {100, "100,00"},       {999999999.99, "999.999.999,99"},
    };
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(FormatMoney(in), out) << in;
    }
}

TEST(Formatting, ParseDecimalBr) {
    EXPECT_DOUBLE_EQ(*ParseDecimalBr("1234,5"), 1234.5);
    EXPECT_DOUBLE_EQ(*ParseDecimalBr(" 12,50 "), 12.5);
    EXPECT_DOUBLE_EQ(*ParseDecimalBr("-3"), -3);
    EXPECT_FALSE(ParseDecimalBr("1.234,50"));  // no thousands separator, as the original tools
    EXPECT_FALSE(ParseDecimalBr("12.5"));
    EXPECT_FALSE(ParseDecimalBr(""));
    EXPECT_FALSE(ParseDecimalBr("abc"));
    EXPECT_FALSE(ParseDecimalBr("1,2,3"));
}

// ParseInt32 takes only an optional sign and digits that fit 32 bits, with no blanks.
// ParseDecimalPoint takes a dot but no exponent. ParseJsonNumber takes exponents but refuses a
// value too large for a double.
TEST(Formatting, StrictNumberReadings) {
    EXPECT_EQ(ParseInt32("7"), 7);
    EXPECT_EQ(ParseInt32("-2147483648"), INT32_MIN);
    EXPECT_FALSE(ParseInt32("2147483648"));
    EXPECT_FALSE(ParseInt32("7.0"));
    EXPECT_FALSE(ParseInt32(" 7"));
    EXPECT_FALSE(ParseInt32(""));
    EXPECT_FALSE(ParseInt32("+-1"));
    EXPECT_DOUBLE_EQ(*ParseDecimalPoint("7.5"), 7.5);
    EXPECT_FALSE(ParseDecimalPoint("7,5"));
    EXPECT_FALSE(ParseDecimalPoint("1e3"));
    EXPECT_DOUBLE_EQ(*ParseJsonNumber("1e3"), 1000);
    EXPECT_FALSE(ParseJsonNumber("1e999"));
}

}  // namespace
}  // namespace quenbal
