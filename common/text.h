// Small text routines with the program's own definitions of "blank" and case.
#pragma once

#include <string>
#include <string_view>

namespace quenbal {

// Blanks are the space and every control character (tab, line breaks, NUL...): a till's file or
// a typed value that holds only those counts as empty.
std::string_view Trim(std::string_view text);
std::string_view TrimLeft(std::string_view text);
std::string_view TrimRight(std::string_view text);
bool IsBlank(std::string_view text);

// ASCII case mapping; other bytes are left alone.
std::string ToUpperAscii(std::string_view text);
std::string ToLowerAscii(std::string_view text);
bool EqualsIgnoreCaseAscii(std::string_view a, std::string_view b);

std::string ReplaceAll(std::string text, std::string_view from, std::string_view to);

// Text for an HTML page or a quoted attribute: & < > " ' as character references.
std::string HtmlEscape(std::string_view text);

}  // namespace quenbal
