// Runs a program as a child process and collects what it printed.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace quenbal::test {

struct ProcessResult {
    int exitCode = -1;  // -1 when it could not be started or was killed
    std::string out;
    std::string err;
};

// Runs `argv` with `extraEnv` added to this process's environment; waits at most `timeoutSeconds`.
ProcessResult RunProcess(const std::vector<std::string>& argv,
                         const std::vector<std::pair<std::string, std::string>>& extraEnv = {},
                         int timeoutSeconds = 60);

// Whether a program can be found on the PATH.
bool HaveProgram(const std::string& name);

}  // namespace quenbal::test
