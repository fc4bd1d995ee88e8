#include "common/security.h"

#include <gtest/gtest.h>

#include <utility>

namespace quenbal {
namespace {

TEST(Scrambler, RoundTripsPasswordsOfTheCoveredAlphabets) {
    for (const char* password : {"Senha@123", "abc XYZ 789", "(x)[y]{z}+-_.,;:!?#$%&*", "ação", "ÀÉ"}) {
        const std::string scrambled = ScrambleText(password);
        EXPECT_TRUE(scrambled.starts_with("qbx") && scrambled.ends_with("kzq")) << password;
        EXPECT_EQ(scrambled.find(std::string(password).substr(0, 3)), std::string::npos) << password;
        EXPECT_EQ(UnscrambleText(scrambled), password) << password;
    }
    // The six shared symbols map to themselves.
    EXPECT_EQ(ScrambleText("/=<>^'"), "qbx/=<>^'kzq");
    EXPECT_EQ(ScrambleText(""), "qbxkzq");
    EXPECT_EQ(UnscrambleText("qbxkzq"), "");
}

// Every password comes back whole: characters of no alphabet, blanks at either end, the one symbol
// without a counterpart.
TEST(Scrambler, EveryCharacterComesBackWhole) {
    for (const char* password :
         {"a\"b|c€", "~senha~", "  ab", "ab  ", " \tx\n", "³", "日本語 パス", "\"'\\"}) {
        EXPECT_EQ(UnscrambleText(ScrambleText(password)), password) << password;
    }
}

// Values stored before this scrambler kept every character still read back, and scramble the same.
TEST(Scrambler, StoredValuesOfEarlierVersionsStillReadBack) {
    const std::pair<const char*, const char*> stored[] = {
        {"Quenbal@123", "qbxÐôäíáàë¥üýþkzq"},
        {"Senha Forte!", "qbxÒäíçàÛÅîñóä¡kzq"},
    };
    for (const auto& [password, scrambled] : stored) {
        EXPECT_EQ(ScrambleText(password), scrambled) << password;
        EXPECT_EQ(UnscrambleText(scrambled), password) << password;
    }
}

TEST(Scrambler, MarkersDecideWhatIsAlreadyScrambled) {
    const std::string once = ScrambleText("Segredo1");
    EXPECT_EQ(ScrambleText(once), once);
    EXPECT_EQ(UnscrambleText("plain text"), "plain text");
    EXPECT_EQ(UnscrambleText("qbx"), "");
    EXPECT_EQ(UnscrambleText("QBX" + once.substr(3)), "Segredo1");
    EXPECT_EQ(ScrambleText("QbXanything"), "QbXanything");
}

}  // namespace
}  // namespace quenbal
