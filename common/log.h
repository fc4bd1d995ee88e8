// Problems the program meets on its own (a failed upgrade statement, a background task that threw,
// a layout record that could not be fetched) are reported on standard error, one line each:
// "quenbal: warning: ...". The program keeps no log file.
//
// QUENBAL_LOG sets the least level written: "debug", "info", "warning" (the default), "error" or
// "off". Messages must never carry a token, a password, a till configuration or a request body.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace quenbal::log {

enum class Level { Debug = 0, Info = 1, Warning = 2, Error = 3, Off = 4 };

// The level QUENBAL_LOG asks for, read once; Warning when it is unset or not understood.
Level Threshold();
// Parses a level name (any letter case); Warning for anything else.
Level LevelFromText(std::string_view text);
bool Enabled(Level level);

// Writes one line when `level` reaches the threshold. Safe from any thread.
void Write(Level level, std::string_view message);

inline void Debug(std::string_view message) {
    Write(Level::Debug, message);
}
inline void Info(std::string_view message) {
    Write(Level::Info, message);
}
inline void Warning(std::string_view message) {
    Write(Level::Warning, message);
}
inline void Error(std::string_view message) {
    Write(Level::Error, message);
}

// From inside a catch block: a warning naming `where` and the exception's message.
void CaughtException(std::string_view where);

// Tests replace the output (and the threshold) for their own duration; nullptr restores stderr.
using Sink = std::function<void(Level, const std::string& line)>;
void SetSinkForTesting(Sink sink, Level threshold = Level::Debug);

}  // namespace quenbal::log
