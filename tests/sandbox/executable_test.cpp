// The quenbal-sandbox executable: the listening line, a working server, a clean stop.
#include <gtest/gtest.h>
#include <httplib.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "common/formatting.h"

// Runs the built sandbox executable as a child process. With --autopay 5 it must print a listening
// line naming its port, answer an HTTP request on that port, and exit 0 after SIGTERM. Each bad
// option given the value x must make it exit 2. environ passes the test's own environment to
// posix_spawn.
extern char** environ;

namespace quenbal::test {
namespace {

// Reads stdout of the child until a whole line arrives or the deadline passes.
std::string ReadLine(int fd, std::chrono::milliseconds limit) {
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (line.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // The poll timeout is recomputed on each pass, so several partial reads together never
        // wait past the deadline.
        pollfd p{fd, POLLIN, 0};
        if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) {
            break;
        }
        char buffer[256];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        // 0 means end of file, because the child closed stdout. Bytes after the first newline are
        // read but dropped by the return.
        if (n <= 0) {
            break;
        }
        line.append(buffer, static_cast<std::size_t>(n));
    }
    return line.substr(0, line.find('\n'));
}

// Waits for the child to end; -1 when it is still running at the deadline.
int WaitExit(pid_t pid, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            // A child killed by a signal gives 128 plus the signal number, so a death by SIGTERM
            // reads as 143, not the 0 the test wants.
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
}

TEST(ExecutableTest, PrintsTheListeningLineServesAndStopsOnSigterm) {
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's stdout becomes the pipe's write end, and it closes the read end it inherits.
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string exe = QUENBAL_SANDBOX_EXE;
    std::string autopay = "--autopay";
    std::string seconds = "5";
    // posix_spawn takes mutable char pointers, hence the std::string buffers rather than literals.
    char* argv[] = {exe.data(), autopay.data(), seconds.data(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    // Closing the parent's copy of the write end lets read return 0 once the child exits.
    close(out[1]);

    const std::string line = ReadLine(out[0], std::chrono::seconds(20));
    const std::string prefix = "listening on http://127.0.0.1:";
    // The rest of the line after the prefix must parse as the port.
    const auto port = line.rfind(prefix, 0) == 0 ? ParseInt32(line.substr(prefix.size())) : std::nullopt;
    EXPECT_TRUE(port && *port > 0) << line;
    if (port) {
        httplib::Client client("127.0.0.1", *port);
        auto reply = client.Get("/api/v1/Aplicativo/Aplicativo?package=br.com.quenbal.app");
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, 200);
        EXPECT_NE(reply->body.find("\"sucesso\""), std::string::npos);
    }
    kill(pid, SIGTERM);
    EXPECT_EQ(WaitExit(pid, std::chrono::seconds(10)), 0);
    close(out[0]);
}

TEST(ExecutableTest, RefusesBadArguments) {
    std::string exe = QUENBAL_SANDBOX_EXE;
    // --port and --autopay get the non-number x, and --bogus is not an option at all.
    for (const char* bad : {"--port", "--autopay", "--bogus"}) {
        std::string arg = bad;
        std::string value = "x";
        char* argv[] = {exe.data(), arg.data(), value.data(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child's stderr goes to /dev/null, so its messages stay out of the test output.
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        ASSERT_EQ(posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        EXPECT_EQ(WaitExit(pid, std::chrono::seconds(10)), 2) << bad;
    }
}

}  // namespace
}  // namespace quenbal::test
