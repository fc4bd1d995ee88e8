// A reversible scrambler that keeps a remembered password out of plain sight in the local
// database. It is obfuscation, not encryption: anyone with this code can reverse it.
#pragma once

#include <string>
#include <string_view>

namespace quenbal {

// Already scrambled text (it starts with the marker, in any case) comes back unchanged.
std::string ScrambleText(std::string_view text);
// Text without the marker comes back unchanged, so values stored in plain pass through.
std::string UnscrambleText(std::string_view text);

}  // namespace quenbal
