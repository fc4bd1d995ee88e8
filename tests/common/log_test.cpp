/*
 * Checks the logger's level parsing, threshold filtering, line format and the helper that reports
 * the exception currently being handled. CapturedLog installs a test sink that collects lines in
 * memory, and its destructor clears that sink again.
 */
#include "common/log.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace quenbal::log {
namespace {

// Collects what would reach standard error while it lives.
class CapturedLog {
  public:
    explicit CapturedLog(Level threshold = Level::Debug) {
        SetSinkForTesting([this](Level, const std::string& line) { lines.push_back(line); }, threshold);
    }
    ~CapturedLog() { SetSinkForTesting(nullptr); }
    std::vector<std::string> lines;
};

// Level names are trimmed and case-insensitive. Empty or unknown text falls back to Warning.
TEST(Log, LevelNamesAsQuenbalLogTakesThem) {
    const std::vector<std::pair<const char*, Level>> cases = {
        {"debug", Level::Debug},     {" INFO ", Level::Info}, {"Warning", Level::Warning},
        {"error", Level::Error},     {"off", Level::Off},     {"", Level::Warning},
        {"verbose", Level::Warning},
    };
    for (const auto& [text, level] : cases) {
        EXPECT_EQ(LevelFromText(text), level) << '"' << text << '"';
    }
}

// With a Warning threshold, Debug and Info are dropped. Each kept line carries the "quenbal: "
// prefix and the lowercase level name.
TEST(Log, WritesOneLinePerMessageFromTheThresholdUp) {
    CapturedLog log(Level::Warning);
    Debug("not shown");
    Info("not shown either");
    Warning("schema upgrade 3: statement failed");
    Error("return file not written");
    EXPECT_EQ(log.lines, (std::vector<std::string>{"quenbal: warning: schema upgrade 3: statement failed",
                                                   "quenbal: error: return file not written"}));
}

TEST(Log, OffWritesNothing) {
    CapturedLog log(Level::Off);
    Error("anything");
    Write(Level::Off, "anything");
    EXPECT_TRUE(log.lines.empty());
}

// CaughtException is called inside a catch block. For a std::exception it appends the what() text,
// and for anything else it writes a fixed unknown-exception wording. Both are logged at warning
// level.
TEST(Log, CaughtExceptionNamesThePlaceAndTheReason) {
    CapturedLog log;
    try {
        throw std::runtime_error("disk full");
    } catch (...) {
        CaughtException("background task");
    }
    try {
        throw 42;
    } catch (...) {
        CaughtException("till command");
    }
    EXPECT_EQ(log.lines,
              (std::vector<std::string>{"quenbal: warning: background task failed: disk full",
                                        "quenbal: warning: till command failed with an unknown exception"}));
}

}  // namespace
}  // namespace quenbal::log
