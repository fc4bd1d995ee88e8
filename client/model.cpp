#include "client/model.h"

#include <new>
#include <string>

#include "common/json.h"
#include "common/json_convert.h"
#include "common/json_sax.h"

namespace talvenor::model {

namespace {

using quenbal::json::Token;

// Fills one record from events, with an explicit stack instead of recursion. Each frame is an
// object being filled or a list being appended to; values nobody wants are skipped by counting
// their depth.
class Reader final : public quenbal::json::sax::Handler {
  public:
    Reader(const TClassInfo& info, void* record) : root_info_(info), root_(static_cast<char*>(record)) {
        stack_.reserve(8);
    }

    // True when a handler answer stopped the events (nesting too deep).
    bool failed() const { return failed_; }

    bool Null() override { return Scalar(Token::Null, {}); }
    bool Bool(bool value) override { return Scalar(Token::Boolean, value ? "true" : "false"); }
    bool RawNumber(std::string_view text) override { return Scalar(Token::Number, text); }
    bool String(std::string_view text) override { return Scalar(Token::String, text); }

    bool StartObject() override { return Start(false); }
    bool StartArray() override { return Start(true); }

    bool Key(std::string_view name) override {
        if (skip_ == 0 && !stack_.empty()) {
            Match(stack_.back(), name);
        }
        return true;
    }

    bool EndObject() override { return Close(); }
    bool EndArray() override { return Close(); }

  private:
    struct Frame {
        const TClassInfo* info = nullptr;  // the record's class, or the element class of a list
        char* target = nullptr;            // the record, or the std::vector of a list
        bool list = false;
        std::int32_t pending = -1;  // field the next value belongs to; -1: skip the next value
        std::uint32_t hint = 0;     // where the next key search starts
        std::uint64_t seen[kMaxFields / 64] = {};
    };

    // Where a container goes: into a child record, a list, a new list element, or nowhere (skipped).
    bool Start(bool array) {
        if (!Open()) {
            return false;
        }
        if (skip_ > 0) {
            ++skip_;
            return true;
        }
        if (stack_.empty()) {  // the root: only an object fills the record
            if (array) {
                Skip();
            } else {
                Push(root_info_, root_, false);
            }
            return true;
        }
        Frame& top = stack_.back();
        if (top.list) {  // every element counts, an element that is not an object as a default record
            const TClassInfo& element = *top.info;
            void* record = element.List->Append(top.target);
            if (array) {
                Skip();
            } else {
                Push(element, record, false);
            }
            return true;
        }
        const TFieldInfo* field = Take(top);
        const TKind wanted = array ? TKind::List : TKind::Object;
        if (field && field->Kind == wanted) {
            Push(*field->Child, top.target + field->Offset, array);
        } else {
            Skip();
        }
        return true;
    }

    void Skip() { skip_ = 1; }

    void Push(const TClassInfo& info, void* target, bool list) {
        Frame frame;
        frame.info = &info;
        frame.target = static_cast<char*>(target);
        frame.list = list;
        stack_.push_back(frame);
    }

    // Finds the key's field. Answers usually keep declaration order, so the search starts after the
    // last field matched and wraps around.
    static void Match(Frame& frame, std::string_view name) {
        frame.pending = -1;
        const TFieldInfo* fields = frame.info->Fields;
        const auto count = static_cast<std::uint32_t>(frame.info->Count);
        std::uint32_t index = frame.hint;
        for (std::uint32_t step = 0; step < count; ++step, ++index) {
            if (index == count) {
                index = 0;
            }
            if (fields[index].Key == name) {
                std::uint64_t& word = frame.seen[index / 64];
                const std::uint64_t bit = std::uint64_t{1} << (index % 64);
                if ((word & bit) == 0) {  // a repeated key is ignored: the first member counts
                    word |= bit;
                    frame.pending = static_cast<std::int32_t>(index);
                }
                frame.hint = index + 1;
                return;
            }
        }
    }

    // The field the current value of an object goes to, once.
    static const TFieldInfo* Take(Frame& frame) {
        if (frame.pending < 0) {
            return nullptr;
        }
        const TFieldInfo* field = &frame.info->Fields[frame.pending];
        frame.pending = -1;
        return field;
    }

    bool Scalar(Token token, std::string_view text) {
        if (skip_ > 0 || stack_.empty()) {
            return true;
        }
        Frame& top = stack_.back();
        if (top.list) {
            top.info->List->Append(top.target);
            return true;
        }
        const TFieldInfo* field = Take(top);
        if (!field) {
            return true;
        }
        char* member = top.target + field->Offset;
        switch (field->Kind) {
            case TKind::Integer:
                *reinterpret_cast<std::int32_t*>(member) = quenbal::json::IntegerOf(token, text);
                break;
            case TKind::BigInteger:
                *reinterpret_cast<std::int64_t*>(member) = quenbal::json::BigIntegerOf(token, text);
                break;
            case TKind::Real:
                *reinterpret_cast<double*>(member) = quenbal::json::RealOf(token, text);
                break;
            case TKind::Text:
                *reinterpret_cast<std::string*>(member) = quenbal::json::TextOf(token, text);
                break;
            case TKind::Object:  // the default child stays
            case TKind::List:    // the list stays empty
                break;
        }
        return true;
    }

    // Same nesting limit as the JSON value layer, so reading text and reading its parsed value agree.
    bool Open() {
        if (depth_ >= static_cast<std::size_t>(quenbal::json::kMaxDepth)) {
            failed_ = true;
            return false;
        }
        ++depth_;
        return true;
    }

    bool Close() {
        --depth_;
        if (skip_ > 0) {
            --skip_;
        } else if (!stack_.empty()) {
            stack_.pop_back();
        }
        return true;
    }

    const TClassInfo& root_info_;
    char* root_;
    std::vector<Frame> stack_;
    std::size_t skip_ = 0;   // depth inside a container being skipped
    std::size_t depth_ = 0;  // containers open
    bool failed_ = false;
};

// Back to defaults through the table; classes nest only a few levels deep.
void Reset(const TClassInfo& info, char* record) noexcept {
    for (std::size_t n = 0; n < info.Count; ++n) {
        const TFieldInfo& field = info.Fields[n];
        char* member = record + field.Offset;
        switch (field.Kind) {
            case TKind::Integer:
                *reinterpret_cast<std::int32_t*>(member) = 0;
                break;
            case TKind::BigInteger:
                *reinterpret_cast<std::int64_t*>(member) = 0;
                break;
            case TKind::Real:
                *reinterpret_cast<double*>(member) = 0.0;
                break;
            case TKind::Text:
                std::string().swap(*reinterpret_cast<std::string*>(member));
                break;
            case TKind::Object:
                Reset(*field.Child, member);
                break;
            case TKind::List:
                field.Child->List->Clear(member);
                break;
        }
    }
}

}  // namespace

void ReadText(const TClassInfo& info, void* record, std::string_view text) noexcept {
    try {
        Reader reader(info, record);
        if (quenbal::json::sax::Parse(text, reader)) {
            return;
        }
    } catch (...) {
        // Out of memory: nothing half-read is kept.
    }
    Reset(info, static_cast<char*>(record));
}

void ReadValue(const TClassInfo& info, void* record, const quenbal::json::Value* value) noexcept {
    if (!value) {
        return;
    }
    try {
        Reader reader(info, record);
        quenbal::json::sax::Emit(*value, reader);
        if (!reader.failed()) {
            return;
        }
    } catch (...) {
        // Out of memory: nothing half-read is kept.
    }
    Reset(info, static_cast<char*>(record));
}

}  // namespace talvenor::model
