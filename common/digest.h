// SHA-256 digests and random salts over OpenSSL.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quenbal {

// Lower-case hexadecimal SHA-256 of the bytes.
std::string Sha256Hex(std::string_view bytes);
// `count` random bytes from the system's generator, in lower-case hexadecimal.
std::string RandomHex(std::size_t count);
// Compares two texts in time independent of where they differ.
bool ConstantTimeEquals(std::string_view a, std::string_view b);

}  // namespace quenbal
