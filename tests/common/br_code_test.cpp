// PIX payloads as the platform sends them, each read for a charge of R$ 12,50. The CRCs were
// computed apart from the program (CRC-16/CCITT-FALSE over everything up to and including "6304").
#include "common/br_code.h"

#include <gtest/gtest.h>

namespace quenbal {
namespace {

// The amount every case is checked against, in centavos, so 1250 is R$ 12,50.
constexpr Centavos kCobrado = 1250;

// One payload and the problem it should draw. The later tests pick rows by index, so the valid
// payload must stay first and the no-amount and one-decimal rows third and fourth.
struct Caso {
    // Passed to SCOPED_TRACE so that a failure names its row.
    const char* nome;
    const char* texto;
    // Matched as a substring of Verificar's message, so only the telling words need to appear; the
    // "wrong amount" row expects both amounts in R$ form, the second one taken from kCobrado.
    const char* problema;  // part of the problem named; empty when the payload is good
};

// Valid one, then the same with one thing changed (and its CRC recomputed unless the CRC is the point).
const Caso kCasos[] = {
    {"valid",
     "00020101021226620014br.gov.bcb.pix2540sandbox.quenbal.local/pix/v2/cobv/7f3a9c520400005303986540512.50"
     "5802BR5917Padaria Boa Vista6009Sao Paulo62130509QB2000001630478C1",
     ""},
    {"lower-case CRC hex",
     "00020101021226620014br.gov.bcb.pix2540sandbox.quenbal.local/pix/v2/cobv/7f3a9c520400005303986540512.50"
     "5802BR5917Padaria Boa Vista6009Sao Paulo62130509QB2000001630478c1",
     ""},
    {"without an amount",
     "00020101021226620014br.gov.bcb.pix2540sandbox.quenbal.local/pix/v2/cobv/7f3a9c5204000053039865802BR"
     "5917Padaria Boa Vista6009Sao Paulo62130509QB200000163040A41",
     ""},
    {"amount with one decimal",
     "00020101021226620014br.gov.bcb.pix2540sandbox.quenbal.local/pix/v2/cobv/7f3a9c520400005303986540412.5"
     "5802BR5917Padaria Boa Vista6009Sao Paulo62130509QB2000001630437C1",
     ""},
    {"upper-case GUI",
     "00020101021226620014BR.GOV.BCB.PIX2540sandbox.quenbal.local/pix/v2/cobv/7f3a9c520400005303986540512.50"
     "5802BR5917Padaria Boa Vista6009Sao Paulo62130509QB20000016304A611",
     ""},
    {"city in UTF-8, its length in characters",
     "00020101021226620014br.gov.bcb.pix2540sandbox.quenbal.local/pix/v2/cobv/7f3a9c520400005303986540512.50"
     "5802BR5917Padaria Boa Vista6009São Paulo62130509QB20000016304A3DE",
     ""},
    {"bad CRC",
     "00020101021226620014br.gov.bcb.pix2540sandbox.quenbal.local/pix/v2/cobv/7f3a9c520400005303986540512.50"
     "5802BR5917Padaria Boa Vista6009Sao Paulo62130509QB2000001630478C2",
     "CRC não confere"},
    {"CRC not hexadecimal",
     "00020101021226620014br.gov.bcb.pix2540sandbox.quenbal.local/pix/v2/cobv/7f3a9c520400005303986540512.50"
     "5802BR5917Padaria Boa Vista6009Sao Paulo62130509QB200000163047XC1",
     "CRC ilegível"},
    {"wrong amount",
     "00020101021226620014br.gov.bcb.pix2540sandbox.quenbal.local/pix/v2/cobv/7f3a9c520400005303986540513.50"
     "5802BR5917Padaria Boa Vista6009Sao Paulo62130509QB200000163040072",
     "valor R$ 13,50 diferente do cobrado, R$ 12,50"},
    {"amount with a comma",
     "00020101021226620014br.gov.bcb.pix2540sandbox.quenbal.local/pix/v2/cobv/7f3a9c520400005303986540512,50"
     "5802BR5917Padaria Boa Vista6009Sao Paulo62130509QB20000016304D444",
     "valor ilegível"},
    {"missing GUI",
     "00020101021226620014br.gov.bcb.xyz2540sandbox.quenbal.local/pix/v2/cobv/7f3a9c520400005303986540512.50"
     "5802BR5917Padaria Boa Vista6009Sao Paulo62130509QB200000163044700",
     "sem conta PIX"},
    {"payload format 02",
     "00020201021226620014br.gov.bcb.pix2540sandbox.quenbal.local/pix/v2/cobv/7f3a9c520400005303986540512.50"
     "5802BR5917Padaria Boa Vista6009Sao Paulo62130509QB200000163043D88",
     "indicador de formato"},
    {"currency 840",
     "00020101021226620014br.gov.bcb.pix2540sandbox.quenbal.local/pix/v2/cobv/7f3a9c520400005303840540512.50"
     "5802BR5917Padaria Boa Vista6009Sao Paulo62130509QB20000016304720F",
     "moeda"},
    {"country US",
     "00020101021226620014br.gov.bcb.pix2540sandbox.quenbal.local/pix/v2/cobv/7f3a9c520400005303986540512.50"
     "5802US5917Padaria Boa Vista6009Sao Paulo62130509QB20000016304B9A7",
     "país"},
    {"truncated",
     "00020101021226620014br.gov.bcb.pix2540sandbox.quenbal.local/pix/v2/cobv/7f3a9c520400005303986540512.50"
     "5802BR5917Padaria Boa",
     "CRC (campo 63)"},
    {"field longer than the text, CRC right",
     "00020101021226620014br.gov.bcb.pix2540sandbox.quenbal.local/pix/v2/cobv/7f3a9c520400005303986540512.50"
     "5802BR5999Padaria Boa Vista6009Sao Paulo62130509QB20000016304A667",
     "campo incompleto ou malformado na posição 109"},
    {"empty", "", "vazio"},
    {"only a CRC field", "6304", "CRC (campo 63)"},
};

// Each payload goes through Verificar with the charged amount. A good payload must give no message
// at all, and a bad one a message that holds the row's text.
TEST(BrCodeTest, PayloadsAreCheckedBeforeTheyAreShown) {
    for (const Caso& caso : kCasos) {
        SCOPED_TRACE(caso.nome);
        // A fresh TBrCode for each row; Verificar reports the problem as text, empty when there is
        // none.
        const std::string problema = TBrCode(caso.texto).Verificar(kCobrado);
        // An empty expectation asks for an exactly empty message, so a good payload that draws any
        // warning fails here.
        if (*caso.problema == '\0') {
            EXPECT_EQ(problema, "");
        } else {
            // The whole message is printed on failure, to show what Verificar said instead.
            EXPECT_NE(problema.find(caso.problema), std::string::npos) << problema;
        }
    }
}

TEST(BrCodeTest, TheAmountIsReadExactly) {
    // valido() must hold before valor() is trusted; problema() is printed to explain a refusal.
    const TBrCode code(kCasos[0].texto);
    ASSERT_TRUE(code.valido()) << code.problema();
    EXPECT_EQ(code.valor(), 1250);
    // A payload with no amount field has no value at all, rather than zero.
    EXPECT_FALSE(TBrCode(kCasos[2].texto).valor().has_value());
    // A single decimal means tens of centavos: "12.5" is 1250, not 1205.
    EXPECT_EQ(TBrCode(kCasos[3].texto).valor(), 1250);
}

TEST(BrCodeTest, CrcIsCcittFalse) {
    EXPECT_EQ(Crc16Ccitt("123456789"), 0x29B1);  // the standard check value
    // With no input no byte is processed, so the result is this variant's initial value, 0xFFFF.
    EXPECT_EQ(Crc16Ccitt(""), 0xFFFF);
}

}  // namespace
}  // namespace quenbal
