// Response models as data. Every record class of a model is a plain struct plus a table that names,
// for each JSON key, the kind of its member and where the member lives; one reader fills any record
// from JSON events through that table. The structs and tables are generated
// (tools/generate_models.py, client/response/models.def).
//
// Reading rules, the same for every model:
//   - keys are compared case-sensitively; when an object repeats a key, the first member counts;
//   - members the table does not name are skipped, whatever they hold;
//   - scalars convert as common/json_convert.h says; an object or array sent for a scalar leaves the
//     default;
//   - a child record is filled only from an object, otherwise the default child stays;
//   - a list takes one record per array element (an element that is not an object gives a default
//     record); anything but an array leaves the list empty;
//   - a root that is not an object, text that is not exactly one JSON value, nesting deeper than
//     quenbal::json::kMaxDepth or running out of memory leave the whole record at its defaults.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>
#include <vector>

namespace quenbal::json {
class Value;
}

namespace talvenor::model {

enum class TKind : std::uint8_t {
    Integer,     // std::int32_t, 0 by default
    BigInteger,  // std::int64_t, 0 by default (identifiers)
    Real,        // double, 0.0 by default
    Text,        // std::string, empty by default
    Object,      // a child record, held by value
    List,        // std::vector of child records
};

struct TClassInfo;

struct TFieldInfo {
    std::string_view Key;
    TKind Kind;
    std::size_t Offset;       // of the member inside its record
    const TClassInfo* Child;  // class of an Object or List member; null for scalars
};

// What the reader needs of a class whose records are held in lists.
struct TListOps {
    void* (*Append)(void* list);  // appends a default record to the std::vector; answers it
    void (*Clear)(void* list);    // empties the std::vector and frees its storage
};

struct TClassInfo {
    std::string_view Name;
    const TFieldInfo* Fields;
    std::size_t Count;
    const TListOps* List;  // null when no list of the model holds this class
};

// The reader tracks the keys seen per object in a fixed bitset.
inline constexpr std::size_t kMaxFields = 128;

template <class T>
void* AppendRecord(void* list) {
    return &static_cast<std::vector<T>*>(list)->emplace_back();
}

template <class T>
void ClearList(void* list) {
    std::vector<T>().swap(*static_cast<std::vector<T>*>(list));
}

template <class T>
inline constexpr TListOps kListOps{&AppendRecord<T>, &ClearList<T>};

// Only classes held in lists pay for the list code.
template <class T, bool Listed = false, std::size_t N>
constexpr TClassInfo Describe(std::string_view name, const TFieldInfo (&fields)[N]) {
    // Members are reached by offset, which is only well-defined for standard-layout records.
    static_assert(std::is_standard_layout_v<T>, "a record must be standard-layout");
    static_assert(N <= kMaxFields, "too many keys in one record");
    if constexpr (Listed) {
        return TClassInfo{name, fields, N, &kListOps<T>};
    } else {
        return TClassInfo{name, fields, N, nullptr};
    }
}

// Fill a record that holds its defaults. They never throw.
void ReadText(const TClassInfo& info, void* record, std::string_view text) noexcept;
void ReadValue(const TClassInfo& info, void* record, const quenbal::json::Value* value) noexcept;

template <class T>
T FromText(std::string_view text) {
    T record;
    ReadText(T::ClassInfo(), &record, text);
    return record;
}

template <class T>
T FromValue(const quenbal::json::Value* value) {
    T record;
    ReadValue(T::ClassInfo(), &record, value);
    return record;
}

}  // namespace talvenor::model
