/*
 * Builds PIX copy-and-paste payload text from EMV id-length-value fields. BuildBrCode puts the
 * merchant account template together in field 26, adds the fixed fields and the amount from
 * FormatAmountPoint, and adds the name and city after EmvText has cleaned them, using FoldLatin1
 * for accented letters. It then appends the txid inside field 62, and finally "6304" with the CRC
 * computed over all the text before the CRC digits.
 */
#include "sandbox/br_code.h"

#include <cstdio>

#include "common/utf8.h"

namespace quenbal::sandbox {

std::string EmvField(std::string_view id, std::string_view value) {
    char length[3];
    // The length is two zero-padded digits, so a 7-byte value gives "07". The size is taken modulo
    // 100, which is why a value must stay at most 99 bytes.
    std::snprintf(length, sizeof length, "%02zu", value.size() % 100);
    std::string field(id);
    field += length;
    field += value;
    return field;
}

namespace {

// Latin-1 letters with diacritics folded to their base letter; everything else outside ASCII goes.
char FoldLatin1(char32_t c) {
    // The two tables line up by position: the i-th code point decoded from kFrom maps to the i-th
    // letter of kTo. A code point not in the table returns 0, which EmvText takes as "drop".
    static constexpr std::string_view kFrom =
        "\u00C0\u00C1\u00C2\u00C3\u00C4\u00C5\u00C7\u00C8\u00C9\u00CA\u00CB\u00CC\u00CD\u00CE\u00CF\u00D1"
        "\u00D2\u00D3\u00D4\u00D5\u00D6\u00D9\u00DA\u00DB\u00DC\u00DD\u00E0\u00E1\u00E2\u00E3\u00E4\u00E5"
        "\u00E7\u00E8\u00E9\u00EA\u00EB\u00EC\u00ED\u00EE\u00EF\u00F1\u00F2\u00F3\u00F4\u00F5\u00F6\u00F9"
        "\u00FA\u00FB\u00FC\u00FD\u00FF";
    static constexpr std::string_view kTo = "AAAAAACEEEEIIIINOOOOOUUUUYaaaaaaceeeeiiiinooooouuuuyy";
    static const std::u32string from = utf8::Decode(kFrom);
    for (std::size_t i = 0; i < from.size() && i < kTo.size(); ++i) {
        if (from[i] == c) {
            return kTo[i];
        }
    }
    return 0;
}

}  // namespace

std::string EmvText(std::string_view utf8Text, std::size_t maxLength) {
    std::string out;
    for (char32_t c : utf8::Decode(utf8Text)) {
        if (out.size() >= maxLength) {
            break;
        }
        // Printable ASCII is kept as it is. Control characters and anything that does not fold are
        // dropped. The limit counts output bytes and is checked before each character is added, so
        // the result never exceeds maxLength.
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else if (char folded = FoldLatin1(c)) {
            out += folded;
        }
    }
    return out;
}

std::string FormatAmountPoint(std::int64_t cents) {
    // A negative amount is written as "0.00".
    if (cents < 0) {
        cents = 0;
    }
    char buffer[32];
    // Whole reais and two-digit cents: 1250 gives "12.50", and 5 gives "0.05".
    std::snprintf(buffer, sizeof buffer, "%lld.%02lld", static_cast<long long>(cents / 100),
                  static_cast<long long>(cents % 100));
    return buffer;
}

std::string BuildBrCode(const PixPayload& payload) {
    std::string account = EmvField("00", "br.gov.bcb.pix");
    if (!payload.location.empty()) {
        // A location is preferred to a key (subfield 25 or 01). Each is cut to 77 bytes, so the 18
        // bytes of the subfield "0014br.gov.bcb.pix" plus a 4-byte header plus 77 bytes stay
        // within 99.
        account += EmvField("25", payload.location.substr(0, 77));
    } else {
        account += EmvField("01", payload.key.substr(0, 77));
    }
    std::string txid;
    // Characters that are not letters or digits are dropped, and at most 25 are kept; if none
    // remain, the txid becomes "***".
    for (char c : payload.txid) {
        if (((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) &&
            txid.size() < 25) {
            txid += c;
        }
    }
    if (txid.empty()) {
        txid = "***";
    }
    std::string text = EmvField("00", "01");
    text += EmvField("01", "12");
    text += EmvField("26", account);
    text += EmvField("52", "0000");
    text += EmvField("53", "986");
    text += EmvField("54", FormatAmountPoint(payload.amountCents));
    text += EmvField("58", "BR");
    // Both fields are mandatory; a blank one would make the payload unreadable for banks.
    std::string name = EmvText(payload.merchantName, 25);
    std::string city = EmvText(payload.merchantCity, 15);
    text += EmvField("59", name.empty() ? "RECEBEDOR" : name);
    text += EmvField("60", city.empty() ? "BRASIL" : city);
    text += EmvField("62", EmvField("05", txid));
    // The CRC field's id and length are part of the CRC input, and the result is appended as four
    // upper-case hex digits.
    text += "6304";
    char crc[5];
    std::snprintf(crc, sizeof crc, "%04X", static_cast<unsigned>(Crc16Ccitt(text)));
    return text + crc;
}

}  // namespace quenbal::sandbox
