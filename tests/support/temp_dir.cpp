/*
 * TempDir creates a randomly named folder under the system temporary folder and removes it with
 * its contents on destruction; ScopedEnv sets an environment variable, then restores or unsets it
 * on destruction.
 */
#include "tests/support/temp_dir.h"

#include <cstdlib>
#include <random>
#include <system_error>

namespace quenbal::test {

TempDir::TempDir() {
    std::random_device rd;
    const auto base = std::filesystem::temp_directory_path();
    for (;;) {
        path_ = base / ("quenbal-test-" + std::to_string(rd()));
        // create_directory returns false for an existing name, so a collision draws another
        // number.
        if (std::filesystem::create_directory(path_)) {
            break;
        }
    }
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

ScopedEnv::ScopedEnv(std::string name, const std::string& value) : name_(std::move(name)) {
    if (const char* old = std::getenv(name_.c_str())) {
        had_ = true;
        old_ = old;
    }
    ::setenv(name_.c_str(), value.c_str(), 1);
}

ScopedEnv::~ScopedEnv() {
    if (had_) {
        ::setenv(name_.c_str(), old_.c_str(), 1);
    } else {
        ::unsetenv(name_.c_str());
    }
}

}  // namespace quenbal::test
