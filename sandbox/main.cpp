// quenbal-sandbox: runs the local sandbox platform until SIGINT or SIGTERM.
#include <pthread.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "common/formatting.h"
#include "sandbox/sandbox_server.h"

namespace {

void Usage() {
    std::fprintf(stderr,
                 "usage: quenbal-sandbox [--port N] [--seed FILE] [--resources DIR] [--autopay SECONDS]\n"
                 "                       [--token-lifetime MINUTES]\n");
}

// The minimum is inclusive; a missing or non-numeric value fails.
bool ReadNumber(const char* text, int minimum, int& out) {
    auto value = quenbal::ParseInt32(text ? text : "");
    if (!value || *value < minimum) {
        return false;
    }
    out = *value;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    quenbal::sandbox::Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        // Every option except the help flag takes the next argument as its value, so an option
        // given last without one is a usage error.
        bool ok = value != nullptr;
        if (arg == "--port") {
            // Port 0 is accepted; values above 65535 are refused.
            ok = ok && ReadNumber(value, 0, options.port) && options.port <= 65535;
        } else if (arg == "--seed") {
            options.seedFile = value ? value : "";
        } else if (arg == "--resources") {
            options.resourcesDir = value ? value : "";
        } else if (arg == "--autopay") {
            ok = ok && ReadNumber(value, 0, options.autopaySeconds);
        } else if (arg == "--token-lifetime") {
            ok = ok && ReadNumber(value, 1, options.tokenLifetimeMinutes);
        } else if (arg == "--help" || arg == "-h") {
            Usage();
            return 0;
        } else {
            ok = false;
        }
        if (!ok) {
            Usage();
            return 2;
        }
        // Skips the value that this option has just consumed.
        ++i;
    }

    // Block the stop signals before any thread starts, so every thread inherits the mask and the
    // main thread alone receives them through sigwait.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    try {
        quenbal::sandbox::SandboxServer server(options);
        server.start();
        std::printf("listening on %s\n", server.baseUrl().c_str());
        std::fflush(stdout);
        int received = 0;
        // Blocks until SIGINT or SIGTERM arrives; which of the two arrived is not used.
        sigwait(&stopSignals, &received);
        server.stop();
    } catch (const std::exception& error) {
        // A failure while starting exits with 1, kept apart from the usage errors that exit with
        // 2.
        std::fprintf(stderr, "quenbal-sandbox: %s\n", error.what());
        return 1;
    }
    return 0;
}
