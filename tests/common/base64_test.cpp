/*
 * Checks the Base64 helpers: encoding that breaks lines with CR LF, decoding that tolerates line
 * breaks and lost padding, and Base64ToFile, which decodes into a file and creates the folders on
 * the way.
 */
#include "common/base64.h"

#include <gtest/gtest.h>

#include "common/json_helpers.h"
#include "tests/support/temp_dir.h"

namespace quenbal {
namespace {

TEST(Base64, EncodeBreaksLinesAfter76Characters) {
    EXPECT_EQ(EncodeBase64(""), "");
    EXPECT_EQ(EncodeBase64("ção"), "w6fDo28=");
    // 58 bytes make 20 groups of three (the last one short), so 80 characters; one CR LF after the
    // 76th gives 82. 57 bytes give exactly 76 characters and so no break.
    const std::string long58(58, 'a');  // 58 bytes -> 80 characters
    const std::string encoded = EncodeBase64(long58);
    ASSERT_EQ(encoded.size(), 82u);
    EXPECT_EQ(encoded.substr(76, 2), "\r\n");
    EXPECT_EQ(EncodeBase64(std::string(57, 'a')).find('\r'), std::string::npos);
    EXPECT_EQ(DecodeBase64(encoded), long58);
}

TEST(Base64, DecodeToleratesWhiteSpaceAndMissingPaddingButRefusesGarbage) {
    EXPECT_EQ(DecodeBase64("w6fD\r\no28="), "ção");
    EXPECT_EQ(DecodeBase64("w6fDo28"), "ção");
    EXPECT_EQ(*DecodeBase64Bytes("AA=="), std::string(1, '\0'));
    EXPECT_FALSE(DecodeBase64Bytes("not base64!"));
    // Padding followed by more data, and a lone character (6 bits, less than a byte), are both
    // refused.
    EXPECT_FALSE(DecodeBase64Bytes("AA=A"));
    EXPECT_FALSE(DecodeBase64Bytes("A"));
    // DecodeBase64 has no failure value: text that is not Base64 comes back as an empty string.
    EXPECT_EQ(DecodeBase64("{\"a\":1}"), "");
}

TEST(Base64, ToFileWritesDecodedBytesAndNothingForBlankText) {
    test::TempDir dir;
    const auto file = dir / "sub/folder/out.bin";
    EXPECT_TRUE(Base64ToFile(EncodeBase64Bytes(std::string("\x00\x01\xFF", 3)), file));
    EXPECT_EQ(ReadBinaryFile(file), std::string("\x00\x01\xFF", 3));
    const auto blank = dir / "blank/out.bin";
    // Blank text counts as success yet writes nothing, not even the folders, while text that
    // cannot be decoded fails and leaves no file behind.
    EXPECT_TRUE(Base64ToFile("   ", blank));
    EXPECT_FALSE(std::filesystem::exists(blank.parent_path()));
    EXPECT_FALSE(Base64ToFile("***", dir / "bad.bin"));
    EXPECT_FALSE(std::filesystem::exists(dir / "bad.bin"));
}

}  // namespace
}  // namespace quenbal
