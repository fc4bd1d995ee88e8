/*
 * Builds a fixed-size record at compile time that holds the marker text followed by the four
 * version parts joined by dots and padded with NULs, and keeps that record in the executable. At
 * run time the version is read back from the record through a volatile pointer, so text written
 * into the field after the build is what the program reports. GetExeVersionData combines that text
 * with the build's constant strings. GetProgramID and GetProductName each build the whole record
 * and return one field. VersionNumberFromText turns any version text into one integer made of its
 * digits.
 */
#include "common/device.h"

#include "common/formatting.h"
#include "quenbal/version_info.h"

namespace quenbal {

namespace {

#if defined(__GNUC__) || defined(__clang__)
#define QUENBAL_KEEP __attribute__((used))
#else
#define QUENBAL_KEEP
#endif

constexpr std::size_t kResourceSize = kVersionResourceMarker.size() + kVersionResourceWidth;

struct VersionResource {
    char bytes[kResourceSize];
};

// Writes the decimal digits of `number` at `at`, most significant first. It collects the digits in
// reverse order, then copies them backward. With 17 it collects '7','1' and writes "17". The
// do-while writes "0" for zero. Copying stops at the end of the record, so a long number is cut
// off rather than written past the array.
constexpr void AppendNumber(VersionResource& resource, std::size_t& at, int number) {
    char digits[12] = {};
    std::size_t count = 0;
    do {
        digits[count++] = static_cast<char>('0' + number % 10);
        number /= 10;
    } while (number > 0 && count < sizeof(digits));
    while (count > 0 && at < kResourceSize) {
        resource.bytes[at++] = digits[--count];
    }
}

constexpr VersionResource MakeVersionResource() {
    // Zero-initialised, so every byte after the version text stays NUL, and NUL is where
    // FourPartVersion stops reading.
    VersionResource resource{};
    std::size_t at = 0;
    for (const char c : kVersionResourceMarker) {
        resource.bytes[at++] = c;
    }
    const int parts[] = {build::kVersionMajor, build::kVersionMinor, build::kVersionPatch,
                         build::kVersionBuild};
    for (std::size_t i = 0; i < 4; ++i) {
        if (i > 0) {
            resource.bytes[at++] = '.';
        }
        AppendNumber(resource, at, parts[i]);
    }
    return resource;
}

// Kept in the executable even though nothing refers to it by name but the reader below.
QUENBAL_KEEP const VersionResource gVersionResource = MakeVersionResource();

// Read through volatile, so the text comes from the executable's bytes as they are on disk, not from
// the value the compiler knows.
std::string FourPartVersion() {
    const volatile char* bytes = gVersionResource.bytes;
    std::string text;
    // Starts just after the marker and stops at the first NUL or at the end of the field, so a
    // field filled with text to its last byte still ends.
    for (std::size_t i = kVersionResourceMarker.size(); i < kResourceSize && bytes[i] != '\0'; ++i) {
        text.push_back(bytes[i]);
    }
    return text;
}

// Keeps the first three dot-separated parts when there are more.
std::string ThreeParts(const std::string& version) {
    std::size_t dots = 0;
    for (std::size_t i = 0; i < version.size(); ++i) {
        if (version[i] == '.' && ++dots == 3) {
            return version.substr(0, i);
        }
    }
    return version;
}

}  // namespace

TEXEVersionData GetExeVersionData() {
    TEXEVersionData data;
    data.CompanyName = build::kCompanyName;
    data.FileDescription = build::kFileDescription;
    data.FileVersion = ThreeParts(FourPartVersion());
    data.InternalName = build::kInternalName;
    data.LegalCopyright = build::kLegalCopyright;
    data.OriginalFileName = build::kOriginalFileName;
    data.ProductName = build::kProductName;
    data.ProductVersion = FourPartVersion();
    data.ProgramID = build::kProgramId;
    return data;
}

std::string GetProgramID() {
    return GetExeVersionData().ProgramID;
}

std::string GetProductName() {
    return GetExeVersionData().ProductName;
}

std::int32_t VersionNumberFromText(std::string_view version) {
    const std::string digits = OnlyNumbers(version);
    if (digits.empty()) {
        return -1;
    }
    return ParseInt32(digits).value_or(-1);
}

std::int32_t AppVersionNumber() {
    return VersionNumberFromText(FourPartVersion());
}

std::string PlatformName() {
#ifdef _WIN32
    return "WINDOWS";
#else
    return "LINUX";
#endif
}

}  // namespace quenbal
