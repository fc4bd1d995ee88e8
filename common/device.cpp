#include "common/device.h"

#include "common/formatting.h"
#include "quenbal/version_info.h"

namespace quenbal {

namespace {

std::string FourPartVersion() {
    return std::to_string(build::kVersionMajor) + "." + std::to_string(build::kVersionMinor) + "." +
           std::to_string(build::kVersionPatch) + "." + std::to_string(build::kVersionBuild);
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
