// UTF-8 conversions the program needs at its edges (files from tills, JSON escapes, the scrambler).
#pragma once

#include <string>
#include <string_view>

namespace quenbal::utf8 {

// Code points of UTF-8 text; each invalid byte becomes U+FFFD.
std::u32string Decode(std::string_view text);
std::string Encode(std::u32string_view text);
void Append(std::string& out, char32_t codePoint);

bool IsValid(std::string_view text);
// Windows-1252, the ANSI code page of the tills of this market, to UTF-8.
std::string FromWindows1252(std::string_view bytes);
// UTF-8 to Windows-1252; characters the code page lacks become "?".
std::string ToWindows1252(std::string_view text);
// UTF-16 bytes (no byte-order mark) to UTF-8; unpaired surrogates become U+FFFD.
std::string FromUtf16(std::string_view bytes, bool bigEndian);

}  // namespace quenbal::utf8
