/*
 * Exercises the path-based getters and setters over json::Value and the text-file readers and
 * writers. Each getter case reads one path three ways (string, integer and float), so the table
 * shows how the same member converts under each rule.
 */
#include "common/json_helpers.h"

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace quenbal {
namespace {

TEST(JsonHelpers, GettersFollowTheConversionRules) {
    const auto v = json::Parse(R"({"s":"abc","i":"7","n":7,"f":7.5,"fs":"7.5","comma":"7,5","t":true,
        "o":{"x":[10,"y"]},"z":null,"big":3000000000})");
    ASSERT_TRUE(v);
    struct Case {
        const char* path;
        const char* text;
        int integer;
        double real;
    };
    // The integer reading refuses fractions ("7.5" gives 0) and values beyond int range ("big"
    // gives 0 while the float reading keeps 3e9). A comma decimal reads as 0 both ways and true
    // reads as 1. An object, null or missing path reads as empty text and zero.
    const Case cases[] = {
        {"s", "abc", 0, 0},
        {"i", "7", 7, 7},
        {"n", "7", 7, 7},
        {"f", "7.5", 0, 7.5},
        {"fs", "7.5", 0, 7.5},
        {"comma", "7,5", 0, 0},
        {"t", "true", 1, 1},
        {"o", "", 0, 0},
        {"o.x[0]", "10", 10, 10},
        {"o.x[1]", "y", 0, 0},
        {"z", "", 0, 0},
        {"missing", "", 0, 0},
        {"big", "3000000000", 0, 3e9},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(JsonGetString(&*v, c.path), c.text) << c.path;
        EXPECT_EQ(JsonGetInteger(&*v, c.path), c.integer) << c.path;
        EXPECT_DOUBLE_EQ(JsonGetFloat(&*v, c.path), c.real) << c.path;
    }
    EXPECT_EQ(JsonGetString(nullptr, "s"), "");
}

// JsonSetString drops the existing "k" and appends the new one at the end, so member order
// changes. The Add functions append without looking, which leaves two "k" members. A null target
// returns nullptr, and an empty name leaves the object at 4 members.
TEST(JsonHelpers, SetStringReplacesAddKeepsBoth) {
    json::Value o = json::Value::Object();
    o.add("k", 1).add("other", 2);
    JsonSetString(&o, "k", "novo");
    EXPECT_EQ(json::WriteCompact(o), R"({"other":2,"k":"novo"})");
    JsonAddInteger(&o, "k", 5);
    JsonAddFloat(&o, "f", 1.25);
    EXPECT_EQ(json::WriteCompact(o), R"({"other":2,"k":"novo","k":5,"f":1.25})");
    EXPECT_EQ(JsonSetString(nullptr, "k", "x"), nullptr);
    JsonSetString(&o, "", "x");
    EXPECT_EQ(o.size(), 4u);
}

// A byte-order mark decides the encoding first, UTF-8 or UTF-16 in either byte order. Without one,
// valid UTF-8 is taken as is, and anything else is read as Windows-1252. A missing file reads as
// empty text.
TEST(TextFiles, ReadDecodesByMarkThenUtf8ThenWindows1252) {
    test::TempDir dir;
    const std::pair<std::string, std::string> cases[] = {
        {"\xEF\xBB\xBF"
         "ação",
         "ação"},
        {"ação", "ação"},
        {"a\xE7\xE3o \x80", "ação €"},
        {std::string("\xFF\xFE"
                     "a\0\xE7\0",
                     6),
         "aç"},
        {std::string("\xFE\xFF\0a\0\xE7", 6), "aç"},
        {"", ""},
    };
    for (const auto& [bytes, text] : cases) {
        WriteBinaryFile(dir / "f.txt", bytes);
        EXPECT_EQ(ReadTextFile(dir / "f.txt"), text);
    }
    EXPECT_EQ(ReadTextFile(dir / "missing.txt"), "");
}

// Missing parent folders are created, a second write replaces the content rather than appending,
// and an empty path is accepted without throwing.
TEST(TextFiles, WriteCreatesFoldersAndWritesPlainUtf8) {
    test::TempDir dir;
    const auto file = dir / "a/b/c.json";
    WriteTextFile(file, "ção");
    EXPECT_EQ(ReadBinaryFile(file), "ção");
    WriteTextFile(file, "x");
    EXPECT_EQ(ReadBinaryFile(file), "x");
    WriteTextFile("", "ignored");
}

}  // namespace
}  // namespace quenbal
