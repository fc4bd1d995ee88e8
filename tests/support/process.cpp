/*
 * Runs a child program with fork and execvp, with its stdout and stderr on two pipes. The parent
 * polls both pipes until each reaches end of file or the deadline passes, and kills the child on
 * timeout. It then reaps the child and reports its exit code. HaveProgram checks the PATH by
 * running "command -v" through sh.
 */
#include "tests/support/process.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace quenbal::test {

ProcessResult RunProcess(const std::vector<std::string>& argv,
                         const std::vector<std::pair<std::string, std::string>>& extraEnv,
                         int timeoutSeconds) {
    ProcessResult result;
    int outPipe[2];
    int errPipe[2];
    // An empty argv or a failed pipe returns at once, with exitCode -1 and no output.
    if (argv.empty() || ::pipe(outPipe) != 0 || ::pipe(errPipe) != 0) {
        return result;
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
        return result;
    }
    // The child process sets the extra variables only in its own environment, and execvp searches
    // the PATH. _exit(127) runs only when exec fails.
    if (pid == 0) {
        ::dup2(outPipe[1], STDOUT_FILENO);
        ::dup2(errPipe[1], STDERR_FILENO);
        ::close(outPipe[0]);
        ::close(errPipe[0]);
        for (const auto& [name, value] : extraEnv) {
            ::setenv(name.c_str(), value.c_str(), 1);
        }
        std::vector<char*> args;
        for (const std::string& a : argv) {
            args.push_back(const_cast<char*>(a.c_str()));
        }
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    // open counts the pipes not yet at end of file. It can reach zero only because the parent
    // closed its write ends above.
    int open = 2;
    while (open > 0 && std::chrono::steady_clock::now() < deadline) {
        // The 100 ms poll timeout lets the loop recheck the deadline. A timeout or a poll error
        // just loops again.
        if (::poll(fds, 2, 100) <= 0) {
            continue;
        }
        for (int i = 0; i < 2; ++i) {
            // POLLHUP is handled like input, so data still buffered is drained and the final
            // zero-byte read closes the pipe.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) {
                continue;
            }
            char buffer[4096];
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n <= 0) {
                ::close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            } else {
                (i == 0 ? result.out : result.err).append(buffer, static_cast<std::size_t>(n));
            }
        }
    }
    // On timeout the child gets SIGKILL and the remaining pipes are closed; waitpid below then
    // reaps it.
    if (open > 0) {
        ::kill(pid, SIGKILL);
        for (auto& fd : fds) {
            if (fd.fd >= 0) {
                ::close(fd.fd);
            }
        }
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child that exits with status 3 after closing both pipes gives 3. A timeout or a death by
    // signal gives -1.
    result.exitCode = (open == 0 && WIFEXITED(status)) ? WEXITSTATUS(status) : -1;
    return result;
}

bool HaveProgram(const std::string& name) {
    return RunProcess({"sh", "-c", "command -v " + name}, {}, 10).exitCode == 0;
}

}  // namespace quenbal::test
