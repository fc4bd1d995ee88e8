// Every class of every response model reads every key of its table into the member of that name.
// A synthetic answer is built from the field tables, with a value per key derived from the key, and
// generated checks then look at each member by its C++ name.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "client/responses.h"
#include "common/json.h"

namespace {

using quenbal::json::Value;
using talvenor::model::TClassInfo;
using talvenor::model::TKind;

// Distinct per key, so two members swapped by mistake do not go unnoticed.
std::int32_t IntegerFor(std::string_view key) {
    std::uint32_t hash = 2166136261u;
    for (const char c : key) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    }
    return static_cast<std::int32_t>(hash % 1000000u) + 1;
}
// Past 32 bits, as the platform's identifiers may be.
std::int64_t BigIntegerFor(std::string_view key) {
    return 3000000000LL + IntegerFor(key);
}
double RealFor(std::string_view key) {
    return IntegerFor(key) + 0.25;
}
std::string TextFor(std::string_view key) {
    return "v:" + std::string(key);
}

// A record with every key of its class; `reversed` writes the members last key first.
Value Synthetic(const TClassInfo& info, bool reversed) {
    Value record = Value::Object();
    for (std::size_t n = 0; n < info.Count; ++n) {
        const auto& field = info.Fields[reversed ? info.Count - 1 - n : n];
        std::string key(field.Key);
        switch (field.Kind) {
            case TKind::Integer:
                record.add(key, Value(IntegerFor(key)));
                break;
            case TKind::BigInteger:
                record.add(key, Value(BigIntegerFor(key)));
                break;
            case TKind::Real:
                record.add(key, Value(RealFor(key)));
                break;
            case TKind::Text:
                record.add(key, Value(TextFor(key)));
                break;
            case TKind::Object:
                record.add(key, Synthetic(*field.Child, reversed));
                break;
            case TKind::List: {
                Value list = Value::Array();
                list.push(Synthetic(*field.Child, reversed));
                record.add(key, std::move(list));
                break;
            }
        }
    }
    return record;
}

// Scalars in a class and, through one record of each list, in its children.
std::size_t ScalarCount(const TClassInfo& info) {
    std::size_t count = 0;
    for (std::size_t n = 0; n < info.Count; ++n) {
        const auto& field = info.Fields[n];
        count += field.Child ? ScalarCount(*field.Child) : 1;
    }
    return count;
}

class KeyChecker {
  public:
    void Integer(std::string_view key, std::int32_t value) { Expect(key, value == IntegerFor(key)); }
    void BigInteger(std::string_view key, std::int64_t value) { Expect(key, value == BigIntegerFor(key)); }
    void Real(std::string_view key, double value) { Expect(key, value == RealFor(key)); }
    void Text(std::string_view key, const std::string& value) { Expect(key, value == TextFor(key)); }
    void Enter(std::string_view key) { path_.emplace_back(key); }
    void Leave() { path_.pop_back(); }
    // Answers whether the list holds the one record sent; then its record is checked and left.
    bool List(std::string_view key, std::size_t size) {
        Expect(key, size == 1);
        if (size == 0) {
            return false;
        }
        path_.push_back(std::string(key) + "[0]");
        --checked_;  // the list itself is not a scalar
        return true;
    }

    std::size_t checked() const { return checked_; }
    const std::vector<std::string>& failures() const { return failures_; }

  private:
    void Expect(std::string_view key, bool ok) {
        ++checked_;
        if (!ok) {
            std::string where;
            for (const std::string& part : path_) {
                where += part + ".";
            }
            failures_.push_back(where + std::string(key));
        }
    }

    std::vector<std::string> path_;
    std::vector<std::string> failures_;
    std::size_t checked_ = 0;
};

struct ModelCase {
    const char* name;
    const TClassInfo* info;
    void (*fromText)(std::string_view text, KeyChecker& checker);
    void (*fromValue)(const Value* value, KeyChecker& checker);
};

#include "tests/client/model_key_checks.inc"

TEST(ResponseModelKeys, EveryClassReadsEveryKeyOfItsTable) {
    for (const ModelCase& model : kEveryModel) {
        for (const bool reversed : {false, true}) {
            SCOPED_TRACE(std::string(model.name) + (reversed ? " (reversed)" : ""));
            const Value answer = Synthetic(*model.info, reversed);
            const std::string text = quenbal::json::WriteCompact(answer);

            KeyChecker fromText;
            model.fromText(text, fromText);
            EXPECT_EQ(fromText.failures(), std::vector<std::string>());
            EXPECT_EQ(fromText.checked(), ScalarCount(*model.info));

            KeyChecker fromValue;
            model.fromValue(&answer, fromValue);
            EXPECT_EQ(fromValue.failures(), std::vector<std::string>());
            EXPECT_EQ(fromValue.checked(), ScalarCount(*model.info));
        }
    }
}

}  // namespace
