// PIX "copy and paste" payloads: the EMV merchant-presented QR format as the Brazilian central bank
// profiles it (BR Code), built for dynamic charges.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/br_code.h"

namespace quenbal::sandbox {

struct PixPayload {
    std::string location;  // URL of the charge without scheme; when empty, `key` is used
    std::string key;       // PIX key of the receiver (static form)
    std::int64_t amountCents = 0;
    std::string merchantName;  // reduced to ASCII and 25 characters
    std::string merchantCity;  // reduced to ASCII and 15 characters
    std::string txid;          // letters and digits only, at most 25
};

// The program's own check of a payload uses the same CRC.
using quenbal::Crc16Ccitt;

// One EMV field: two-digit id, two-digit length, value. The value must be at most 99 bytes.
std::string EmvField(std::string_view id, std::string_view value);

// Text an EMV field can carry: accents folded to plain letters, other characters outside printable
// ASCII dropped, cut to `maxLength`.
std::string EmvText(std::string_view utf8Text, std::size_t maxLength);

// Amount with a point and two decimals (1250 -> "12.50").
std::string FormatAmountPoint(std::int64_t cents);

// The whole payload, ending in field 63 with the CRC over everything before it (including "6304").
std::string BuildBrCode(const PixPayload& payload);

}  // namespace quenbal::sandbox
