/*
 * Checks how version texts become numbers, and the version data built into this test executable.
 */
#include "common/device.h"

#include <gtest/gtest.h>

namespace quenbal {
namespace {

TEST(Device, VersionNumberConcatenatesTheDigits) {
    const std::pair<const char*, int> cases[] = {
        {"2.0.1.5", 2015}, {"1.4.2.17", 14217},     {"1.10.0.0", 11000}, {"1.9.9.9", 1999}, {"vWindows", -1},
        {"", -1},          {"99999.99999.9.9", -1},
    };
    for (const auto& [text, number] : cases) {
        EXPECT_EQ(VersionNumberFromText(text), number) << text;
    }
}

TEST(Device, VersionDataOfThisBuild) {
    const TEXEVersionData data = GetExeVersionData();
    EXPECT_EQ(data.ProductName, "Quenbal");
    EXPECT_EQ(GetProductName(), "Quenbal");
    EXPECT_EQ(GetProgramID(), "br.com.quenbal.app");
    // FileVersion has three parts (two dots), and AppVersionNumber must be derived from
    // ProductVersion.
    EXPECT_EQ(std::count(data.FileVersion.begin(), data.FileVersion.end(), '.'), 2);
    EXPECT_EQ(AppVersionNumber(), VersionNumberFromText(data.ProductVersion));
    EXPECT_GT(AppVersionNumber(), 0);
    EXPECT_EQ(PlatformName(), "LINUX");
}

}  // namespace
}  // namespace quenbal
