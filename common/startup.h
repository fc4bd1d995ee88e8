// Start-up chores that run before any window: copying the "StartUp" folder that ships beside the
// executable into the user's data folder, and the local configuration file.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"

namespace quenbal {

using ProblemSink = std::function<void(const std::string&)>;

// Copies every file of `source` into `target`, recursing into sub-folders, never replacing a file
// that exists already. A file that cannot be copied is skipped and reported; the rest goes on.
// Answers the number of files copied. Nothing happens when `source` does not exist.
int CopyStartUpFolder(const std::filesystem::path& source, const std::filesystem::path& target,
                      const ProblemSink& report = {});

// "Configuration.json" in the configuration folder (ConfigurationFolder(): the program folder unless
// the program is installed).
struct LocalConfiguration {
    std::string ambiente;                 // environment text: first letter "S" (any case) means the sandbox
    std::string impressora;               // title of the printer to make active
    std::optional<json::Value> document;  // the parsed file, for the optional endpoint overrides
    bool created = false;                 // this start wrote the first-start file
    std::string problem;                  // set when an existing file could not be read or parsed
    // The file exists but is not a JSON object (or cannot be read): the environment it meant is
    // unknown, so the program says so and stops instead of running against production.
    bool unreadable = false;
};

inline constexpr const char* kConfigurationFileName = "Configuration.json";

// Reads the file, or writes the first-start file (owner-only, written whole) when there is none. An
// existing file that is not a JSON object is left untouched and marked `unreadable`; `problem` says
// which file and why.
LocalConfiguration LoadLocalConfiguration(const std::filesystem::path& configurationFolder,
                                          const std::string& defaultPrinterTitle);
// The exact first-start text: one line, keys in order, \u escapes outside ASCII.
std::string FirstStartConfigurationText(std::string_view printerTitle);
bool IsSandboxEnvironment(std::string_view ambiente);
// Rewrites Configuration.json durably: reads it, lets `change` edit the object, and writes it back
// whole (WritePrivateFile: a unique temporary, flushed, renamed), keeping every member `change` does
// not touch. Nothing when the file is missing or not a JSON object. Answers whether it was written;
// a write that fails throws std::runtime_error and leaves the old file.
bool RewriteConfiguration(const std::filesystem::path& configurationFolder,
                          const std::function<void(json::Value&)>& change);
// Sets "impressora" through RewriteConfiguration.
bool SavePrinterChoice(const std::filesystem::path& configurationFolder, std::string_view printerTitle);
// The first printer whose title equals `title` exactly, or -1.
int FindPrinterByTitle(const std::vector<std::string>& titles, std::string_view title);

}  // namespace quenbal
