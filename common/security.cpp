#include "common/security.h"

#include <utility>

#include "common/text.h"
#include "common/utf8.h"

namespace quenbal {

namespace {

// Pair one: upper case, space and punctuation, against accented capitals and symbols (one longer).
constexpr std::u32string_view kPlain1 = U"ABCDEFGHIJKLMNOPQRSTUVWXYZ .,;:!?-_@#$%&*()[]{}+";
constexpr std::u32string_view kSubst1 = U"ÀÁÂÃÄÅÆÇÈÉÊËÌÍÎÏÐÑÒÓÔÕÖØÙÚÛÜÝÞß¡¢£¤¥¦§¨©ª«¬®¯°±²³";
// Pair two: six symbols kept as they are, then lower case and digits against accented small letters.
constexpr std::u32string_view kPlain2 = U"/=<>^'abcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::u32string_view kSubst2 = U"/=<>^'àáâãäåæçèéêëìíîïðñòóôõöøùúûüýþÿµ¶·¸¹";
constexpr std::string_view kPrefix = "qbx";
constexpr std::string_view kSuffix = "kzq";

static_assert(kPlain1.size() == 48 && kSubst1.size() == 49);
static_assert(kPlain2.size() == 42 && kSubst2.size() == 42);

// Maps one character by the first alphabet that holds it. A character that no alphabet maps (and
// the one symbol of the longer alphabet without a counterpart) stays as it is, so every password
// comes back whole.
char32_t Map(char32_t c) {
    const std::pair<std::u32string_view, std::u32string_view> pairs[] = {
        {kPlain1, kSubst1}, {kSubst1, kPlain1}, {kPlain2, kSubst2}, {kSubst2, kPlain2}};
    for (const auto& [from, to] : pairs) {
        const std::size_t i = from.find(c);
        if (i != std::u32string_view::npos) {
            return i < to.size() ? to[i] : c;
        }
    }
    return c;
}

// Maps every character. Text made only of the alphabets' characters, without blanks at either end
// (the text that came back whole before), maps exactly as it always did, so stored values still
// read back.
std::string MapAll(std::u32string_view text) {
    std::u32string out;
    out.reserve(text.size());
    for (const char32_t c : text) {
        out += Map(c);
    }
    return utf8::Encode(out);
}

bool Wrapped(std::u32string_view text) {
    if (text.size() < kPrefix.size() + kSuffix.size()) {
        return false;
    }
    return EqualsIgnoreCaseAscii(utf8::Encode(text.substr(0, kPrefix.size())), kPrefix) &&
           EqualsIgnoreCaseAscii(utf8::Encode(text.substr(text.size() - kSuffix.size())), kSuffix);
}

}  // namespace

std::string ScrambleText(std::string_view text) {
    return std::string(kPrefix) + MapAll(utf8::Decode(text)) + std::string(kSuffix);
}

std::string UnscrambleText(std::string_view text) {
    const std::u32string chars = utf8::Decode(text);
    if (!Wrapped(chars)) {
        return std::string(text);
    }
    const std::size_t inner = chars.size() - kPrefix.size() - kSuffix.size();
    return MapAll(std::u32string_view(chars).substr(kPrefix.size(), inner));
}

}  // namespace quenbal
