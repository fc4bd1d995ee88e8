// The program's version as the whole-process update tests read and forge it: what "--version"
// answers, and copies of a program whose version resource says another version.
#pragma once

#include <filesystem>
#include <string>

#include "common/device.h"
#include "common/json_helpers.h"
#include "common/text.h"
#include "tests/support/process.h"

namespace quenbal::e2e {

inline std::string VersionOf(const std::filesystem::path& program) {
    const auto run = test::RunProcess({program.string(), "--version"}, {}, 30);
    return run.exitCode == 0 ? std::string(Trim(run.out))
                             : "exit " + std::to_string(run.exitCode) + ": " + run.err;
}

// The same version with its last part one higher, so its version number is one higher too.
inline std::string NextVersion(const std::string& version) {
    const std::size_t dot = version.rfind('.');
    return version.substr(0, dot + 1) + std::to_string(std::stoi(version.substr(dot + 1)) + 1);
}

// A copy of `program` whose version resource holds `version` instead of `current`.
inline bool PatchVersion(const std::filesystem::path& program, const std::string& current,
                         const std::string& version, const std::filesystem::path& copy) {
    std::string bytes = ReadBinaryFile(program);
    std::string from(kVersionResourceMarker);
    from += current;
    from.resize(kVersionResourceMarker.size() + kVersionResourceWidth, '\0');
    std::string to(kVersionResourceMarker);
    to += version;
    to.resize(from.size(), '\0');
    std::size_t patched = 0;
    for (std::size_t at = bytes.find(from); at != std::string::npos; at = bytes.find(from, at + to.size())) {
        bytes.replace(at, from.size(), to);
        ++patched;
    }
    WriteBinaryFile(copy, bytes);
    std::filesystem::permissions(copy, static_cast<std::filesystem::perms>(0755));
    return patched > 0;
}

}  // namespace quenbal::e2e
