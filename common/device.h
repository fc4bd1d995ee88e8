// Version data of the running program and the platform key of published records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quenbal {

struct TEXEVersionData {
    std::string CompanyName;
    std::string FileDescription;
    std::string FileVersion;
    std::string InternalName;
    std::string LegalCopyright;
    std::string LegalTrademarks;
    std::string OriginalFileName;
    std::string ProductName;
    std::string ProductVersion;
    std::string ProgramID;
    std::string Comments;
    std::string PrivateBuild;
    std::string SpecialBuild;
};

// The four-part version is a resource of the executable's own bytes: this marker followed by a
// field of kVersionResourceWidth bytes holding the version text, padded with NULs. A release tool
// (and the self-update tests) can give a copy of the program another version by rewriting the field
// in place, without building it again.
inline constexpr std::string_view kVersionResourceMarker = "QUENBAL-VERSION-RESOURCE=";
inline constexpr std::size_t kVersionResourceWidth = 24;

// The version data of this executable (FileVersion keeps three parts: 1.4.2).
TEXEVersionData GetExeVersionData();
// The reverse-domain identifier under which the platform publishes this program's records.
std::string GetProgramID();
std::string GetProductName();
// The four version parts' digits concatenated (1.4.2.17 -> 14217, 1.10.0.0 -> 1100); published
// schema and update records are keyed by this number. -1 when it cannot be had.
std::int32_t AppVersionNumber();
// The same rule applied to a version text; used by AppVersionNumber and by tools.
std::int32_t VersionNumberFromText(std::string_view version);
// "LINUX" or "WINDOWS": records of one platform never reach the other.
std::string PlatformName();

}  // namespace quenbal
