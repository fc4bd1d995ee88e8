// The pieces of the PIX payload that banks are strict about.
#include "sandbox/br_code.h"

#include <gtest/gtest.h>

namespace quenbal::sandbox {
namespace {

// Checks the PIX payload helpers: the CRC, ASCII folding and cutting of text fields, cents written
// with a decimal point, and the defaults that replace merchant fields that are blank once folded.
// Payload fields are found as a two-digit id, a two-digit length, then the value.
TEST(BrCodeTest, CrcIsCcittFalse) {
    EXPECT_EQ(Crc16Ccitt("123456789"), 0x29B1);  // the standard check value
    EXPECT_EQ(Crc16Ccitt(""), 0xFFFF);
}

TEST(BrCodeTest, TextFieldsAreAsciiAndCut) {
    EXPECT_EQ(EmvText("São João da Boa Vista", 15), "Sao Joao da Boa");
    // The emoji is dropped but both spaces around it stay, so the result has 17 characters and the
    // 25 limit cuts nothing.
    EXPECT_EQ(EmvText("Açaí & Café 😀 Ltda", 25), "Acai & Cafe  Ltda");
    EXPECT_EQ(FormatAmountPoint(5), "0.05");
    EXPECT_EQ(FormatAmountPoint(123456), "1234.56");
}

TEST(BrCodeTest, BlankMerchantFieldsStillGiveAReadablePayload) {
    PixPayload payload;
    payload.key = "chave@example.com";
    payload.amountCents = 100;
    payload.merchantName = "😀";
    const std::string code = BuildBrCode(payload);
    EXPECT_NE(code.find("5909RECEBEDOR"), std::string::npos) << code;
    EXPECT_NE(code.find("6006BRASIL"), std::string::npos) << code;
    EXPECT_NE(code.find("0117chave@example.com"), std::string::npos) << code;
    EXPECT_NE(code.find("62070503***"), std::string::npos) << "no txid: the reserved value";
}

}  // namespace
}  // namespace quenbal::sandbox
