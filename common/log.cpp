/*
 * Writes prefixed log lines to standard error, or to a test sink, when their level reaches a
 * threshold read once from QUENBAL_LOG. One mutex guards the sink, the override flag and the test
 * threshold; reading the threshold and writing a line each take it separately.
 */
#include "common/log.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <mutex>

#include "common/text.h"

namespace quenbal::log {

namespace {

// Changed only by SetSinkForTesting; while g_overridden is true, g_testThreshold replaces the
// environment threshold.
std::mutex g_mutex;
Sink g_sink;
bool g_overridden = false;
Level g_testThreshold = Level::Debug;

const char* Name(Level level) {
    switch (level) {
        case Level::Debug:
            return "debug";
        case Level::Info:
            return "info";
        case Level::Warning:
            return "warning";
        case Level::Error:
            return "error";
        case Level::Off:
            break;
    }
    return "off";
}

}  // namespace

Level LevelFromText(std::string_view text) {
    // Trimming and lower-casing first means " Info " gives Info; any other text falls through to
    // Warning.
    const std::string lower = ToLowerAscii(Trim(text));
    for (const Level level : {Level::Debug, Level::Info, Level::Warning, Level::Error, Level::Off}) {
        if (lower == Name(level)) {
            return level;
        }
    }
    return Level::Warning;
}

Level Threshold() {
    // A function-local static, so QUENBAL_LOG is read on the first call only and later changes to
    // it are ignored.
    static const Level fromEnvironment = [] {
        const char* value = std::getenv("QUENBAL_LOG");
        return value == nullptr ? Level::Warning : LevelFromText(value);
    }();
    std::lock_guard lock(g_mutex);
    return g_overridden ? g_testThreshold : fromEnvironment;
}

bool Enabled(Level level) {
    // Off is never written, and with the enum order a threshold of Off drops every other level as
    // well.
    return level != Level::Off && level >= Threshold();
}

void Write(Level level, std::string_view message) {
    if (!Enabled(level)) {
        return;
    }
    std::string line = "quenbal: ";
    line += Name(level);
    line += ": ";
    line += message;
    // The line is built before locking; the lock covers the sink call and the stderr write, so two
    // threads never write at once.
    std::lock_guard lock(g_mutex);
    if (g_sink) {
        g_sink(level, line);
        return;
    }
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

void CaughtException(std::string_view where) {
    std::string message = std::string(where) + " failed";
    try {
        // Rethrows the exception being handled, so this must run inside a catch block; outside
        // one, throw; calls std::terminate.
        throw;
    } catch (const std::exception& e) {
        message += ": ";
        message += e.what();
    } catch (...) {
        message += " with an unknown exception";
    }
    Warning(message);
}

void SetSinkForTesting(Sink sink, Level threshold) {
    std::lock_guard lock(g_mutex);
    // An empty sink clears the override, bringing back both stderr output and the environment
    // threshold.
    g_overridden = static_cast<bool>(sink);
    g_sink = std::move(sink);
    g_testThreshold = threshold;
}

}  // namespace quenbal::log
