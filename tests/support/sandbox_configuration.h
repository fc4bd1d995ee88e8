// The program's start-up configuration for a run against a sandbox platform.
#pragma once

#include <filesystem>
#include <string>

namespace quenbal::test {

// Writes Configuration.json into `folder`: the sandbox environment, the printer titled `printer`,
// and the platform, configuration database and image bucket ("/images/") at `platformUrl`.
void WriteSandboxConfiguration(const std::filesystem::path& folder, const std::string& platformUrl,
                               const std::string& printer);

}  // namespace quenbal::test
