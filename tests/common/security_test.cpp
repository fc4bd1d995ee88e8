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

// The stored form is unambiguous: a password that itself begins (or ends) with a marker is scrambled
// like any other and comes back whole; values stored in plain by earlier versions read as they are.
TEST(Scrambler, MarkersDecideWhatIsScrambled) {
    const std::string once = ScrambleText("Segredo1");
    EXPECT_EQ(UnscrambleText("QBX" + once.substr(3)), "Segredo1");
    for (const char* password :
         {"qbxSegredo", "QbXanything", "qbx", "qbxkzq", "senhakzq", "qbxÀkzq", once.c_str()}) {
        const std::string stored = ScrambleText(password);
        EXPECT_NE(stored, password) << password;
        EXPECT_EQ(UnscrambleText(stored), password) << password;
    }
    // Stored in plain: no markers, or only the first one (earlier versions kept such a password as typed).
    for (const char* plain : {"plain text", "qbx", "qbxSegredo", "QbX-1"}) {
        EXPECT_EQ(UnscrambleText(plain), plain) << plain;
    }
}

}  // namespace
}  // namespace quenbal
