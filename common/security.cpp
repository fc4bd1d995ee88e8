#include "common/security.h"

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

// Maps one character by the first alphabet that holds it; nothing for an unknown character.
void MapInto(std::u32string& out, char32_t c) {
    const auto tryPair = [&](std::u32string_view from, std::u32string_view to) {
        const std::size_t i = from.find(c);
        if (i == std::u32string_view::npos) {
            return false;
        }
        if (i < to.size()) {
            out += to[i];
        }
        return true;
    };
    if (tryPair(kPlain1, kSubst1) || tryPair(kSubst1, kPlain1) || tryPair(kPlain2, kSubst2)) {
        return;
    }
    tryPair(kSubst2, kPlain2);
}

// Maps as many leading characters of `text` as its trimmed length.
std::string MapTrimmedLength(std::u32string_view text) {
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && text[first] <= U' ') {
        ++first;
    }
    while (last > first && text[last - 1] <= U' ') {
        --last;
    }
    std::u32string out;
    for (std::size_t i = 0; i < last - first; ++i) {
        MapInto(out, text[i]);
    }
    return utf8::Encode(out);
}

bool HasPrefix(std::u32string_view text) {
    if (text.size() < kPrefix.size()) {
        return false;
    }
    return EqualsIgnoreCaseAscii(utf8::Encode(text.substr(0, kPrefix.size())), kPrefix);
}

}  // namespace

std::string ScrambleText(std::string_view text) {
    const std::u32string chars = utf8::Decode(text);
    if (HasPrefix(chars)) {
        return std::string(text);
    }
    return std::string(kPrefix) + MapTrimmedLength(chars) + std::string(kSuffix);
}

std::string UnscrambleText(std::string_view text) {
    const std::u32string chars = utf8::Decode(text);
    if (!HasPrefix(chars)) {
        return std::string(text);
    }
    const std::size_t inner = chars.size() >= 6 ? chars.size() - 6 : 0;
    return MapTrimmedLength(std::u32string_view(chars).substr(kPrefix.size(), inner));
}

}  // namespace quenbal
