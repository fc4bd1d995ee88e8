// A reversible scrambler that keeps a remembered password out of plain sight in the local
// database. It is obfuscation, not encryption: anyone with this code can reverse it.
#pragma once

#include <string>
#include <string_view>

namespace quenbal {

// Every text is wrapped in the markers, also one that itself begins with them, so the stored form
// always says what it is and every password comes back whole.
std::string ScrambleText(std::string_view text);
// Text wrapped in both markers (in any case) is unscrambled. Anything else is a value stored in
// plain and comes back unchanged: earlier versions stored as typed a password that began with the
// first marker, and such a value does not end with the second one.
std::string UnscrambleText(std::string_view text);

}  // namespace quenbal
