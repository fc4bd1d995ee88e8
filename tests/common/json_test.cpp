/*
 * Covers the project's own JSON value. The parser is strict, accepts exactly one value and keeps
 * member order, duplicate names and the literal number text. The writers come in compact, pretty
 * and return-file escaping forms, and lookup uses dotted and bracketed paths. Tables stream the
 * input text on failure.
 */
#include "common/json.h"

#include <gtest/gtest.h>

#include <string>

namespace quenbal::json {
namespace {

TEST(JsonParse, AcceptsExactlyOneValue) {
    struct Case {
        const char* text;
        bool ok;
    };
    // Trailing content, trailing commas, single quotes, leading zeros and a leading UTF-8
    // byte-order mark are all refused. Surrounding whitespace is allowed.
    const Case cases[] = {
        {"{}", true},          {"  \n\t{\"a\":1}  ", true},
        {"[1,2]", true},       {"\"x\"", true},
        {"7", true},           {"null", true},
        {"true", true},        {"", false},
        {"   ", false},        {"{", false},
        {"{} {}", false},      {"{\"a\":1,}", false},
        {"<html>", false},     {"[1,2", false},
        {"'x'", false},        {"nul", false},
        {"{\"a\":01}", false}, {"\xEF\xBB\xBF{}", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Parse(c.text).has_value(), c.ok) << c.text;
    }
    // A NUL after a complete value counts as trailing content, so the parser must read the whole
    // string length rather than stop at the first zero byte.
    EXPECT_FALSE(Parse(std::string("{}\0{}", 5)).has_value());
}

TEST(JsonParse, KeepsOrderDuplicatesAndNumberText) {
    // "a" appears twice. find returns the first, and size counts both, giving 6. Number text is
    // kept as written, so 7.50 keeps its trailing zero and -0 its sign.
    const auto v = Parse(R"({"b":1,"a":"first","a":"second","n":7.50,"e":1E3,"neg":-0})");
    ASSERT_TRUE(v && v->isObject());
    ASSERT_EQ(v->size(), 6u);
    EXPECT_EQ(v->members()[0].name, "b");
    EXPECT_EQ(v->find("a")->text(), "first");
    EXPECT_EQ(v->find("n")->text(), "7.50");
    EXPECT_TRUE(v->find("n")->isNumber());
    EXPECT_EQ(v->find("e")->text(), "1E3");
    EXPECT_EQ(v->find("neg")->text(), "-0");
    EXPECT_EQ(v->find("A"), nullptr);
}

TEST(JsonParse, RefusesNestingDeeperThanTheLimit) {
    // Exactly kMaxDepth nested arrays parse, and one level more is refused.
    std::string deep(kMaxDepth + 1, '[');
    deep += std::string(kMaxDepth + 1, ']');
    EXPECT_FALSE(Parse(deep).has_value());
    std::string ok(kMaxDepth, '[');
    ok += std::string(kMaxDepth, ']');
    EXPECT_TRUE(Parse(ok).has_value());
    // Far beyond the limit must still fail cleanly rather than exhaust the stack.
    EXPECT_FALSE(Parse(std::string(200000, '[')).has_value());
}

TEST(JsonWrite, CompactEscapesOutsideAsciiAndControls) {
    Value o = Value::Object();
    o.add("nome", "Açaí \"bom\"\\ok/");
    o.add("ctl", std::string("a\nb\x01", 4));
    o.add("emoji", "\xF0\x9F\x98\x80");
    o.add("n", Value::RawNumber("7.50"));
    o.add("f", 10.5);
    o.add("b", true);
    o.add("z", Value());
    o.add("arr", Value::Array().push(1).push("x"));
    EXPECT_EQ(WriteCompact(o),
              R"({"nome":"A\u00E7a\u00ED \"bom\"\\ok/","ctl":"a\u000Ab\u0001","emoji":"\uD83D\uDE00",)"
              R"("n":7.50,"f":10.5,"b":true,"z":null,"arr":[1,"x"]})");
}

TEST(JsonWrite, ReturnFileEscaping) {
    Value o = Value::Object();
    o.add("m", "Cobrança \"x\" a/b\\c\b\t\n\f\r\x02");
    EXPECT_EQ(WriteCompact(o, Escaping::ReturnFile),
              "{\"m\":\"Cobrança \\\"x\\\" a\\/b\\\\c\\b\\t\\n\\f\\r\\u0002\"}");
}

// Each level indents four more spaces, a space follows each colon, and an empty array or object
// stays on one line as [] or {}.
TEST(JsonWrite, PrettyUsesFourSpaces) {
    const auto v = Parse(R"({"a":1,"b":{"c":"é","d":[]},"e":[true,{}]})");
    ASSERT_TRUE(v);
    EXPECT_EQ(WritePretty(*v),
              "{\n"
              "    \"a\": 1,\n"
              "    \"b\": {\n"
              "        \"c\": \"\\u00E9\",\n"
              "        \"d\": []\n"
              "    },\n"
              "    \"e\": [\n"
              "        true,\n"
              "        {}\n"
              "    ]\n"
              "}");
}

TEST(JsonWrite, RoundTripsThroughParse) {
    const char* text = R"({"a":[1,2.5,"x",null,{"b":false}],"c":"\u00E7"})";
    const auto v = Parse(text);
    ASSERT_TRUE(v);
    EXPECT_EQ(WriteCompact(*v), text);
    EXPECT_EQ(*Parse(WritePretty(*v)), *v);
}

// Dots select members and [n] selects array items. An index out of range or not a number, indexing
// an object, a member name on an array, an empty segment or empty brackets all give nullptr.
TEST(JsonPath, FindsMembersAndItems) {
    const auto v = Parse(R"({"login":{"email":"a@b"},"registros":[{"fmp_idpk":7},{"x":[1,[2,3]]}]})");
    ASSERT_TRUE(v);
    struct Case {
        const char* path;
        const char* text;  // nullptr: not found
    };
    const Case cases[] = {
        {"login.email", "a@b"},     {"registros[0].fmp_idpk", "7"},  {"registros[1].x[1][0]", "2"},
        {"login.missing", nullptr}, {"registros[2]", nullptr},       {"registros[x]", nullptr},
        {"login[0]", nullptr},      {"registros.fmp_idpk", nullptr}, {"login..email", nullptr},
        {"registros[]", nullptr},
    };
    for (const Case& c : cases) {
        const Value* found = v->at(c.path);
        if (c.text) {
            ASSERT_NE(found, nullptr) << c.path;
            EXPECT_EQ(found->text(), c.text) << c.path;
        } else {
            EXPECT_EQ(found, nullptr) << c.path;
        }
    }
}

// remove deletes every member with the name and returns how many went, 2 here, leaving the others
// in order.
TEST(JsonValue, RemoveTakesEveryMemberOfTheName) {
    Value o = Value::Object();
    o.add("a", 1).add("b", 2).add("a", 3);
    EXPECT_EQ(o.remove("a"), 2u);
    EXPECT_EQ(WriteCompact(o), R"({"b":2})");
}

// The shortest text that reads back as the same double is used, whole numbers carry no ".0", and
// infinity is written as "0".
TEST(JsonValue, NumberTextIsShortestRoundTrip) {
    EXPECT_EQ(NumberText(10.5), "10.5");
    EXPECT_EQ(NumberText(0.1), "0.1");
    EXPECT_EQ(NumberText(1234.5), "1234.5");
    EXPECT_EQ(NumberText(12), "12");
    EXPECT_EQ(NumberText(std::numeric_limits<double>::infinity()), "0");
}

}  // namespace
}  // namespace quenbal::json
