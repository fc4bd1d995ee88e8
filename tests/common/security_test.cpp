#include "common/security.h"

#include <gtest/gtest.h>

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

TEST(Scrambler, CharactersOutsideTheAlphabetsDisappear) {
    EXPECT_EQ(UnscrambleText(ScrambleText("a\"b|c€")), "abc");
    EXPECT_EQ(UnscrambleText("qbx€a~kzq"), ScrambleText("a").substr(3, 2));
}

TEST(Scrambler, MarkersDecideWhatIsAlreadyScrambled) {
    const std::string once = ScrambleText("Segredo1");
    EXPECT_EQ(ScrambleText(once), once);
    EXPECT_EQ(UnscrambleText("plain text"), "plain text");
    EXPECT_EQ(UnscrambleText("qbx"), "");
    EXPECT_EQ(UnscrambleText("QBX" + once.substr(3)), "Segredo1");
    EXPECT_EQ(ScrambleText("QbXanything"), "QbXanything");
}

TEST(Scrambler, MapsAsManyLeadingCharactersAsTheTrimmedLength) {
    // Two leading blanks: the last two characters fall outside the mapped span.
    EXPECT_EQ(UnscrambleText(ScrambleText("  ab")), "  ");
    EXPECT_EQ(UnscrambleText(ScrambleText("ab  ")), "ab");
}

}  // namespace
}  // namespace quenbal
