// Where the program keeps its files on this platform.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace quenbal {

// The executable's folder, or $QUENBAL_PROGRAM_DIR when set (tests and the run script use it).
std::filesystem::path ProgramFolder();
// The user's application-data folder: $XDG_DATA_HOME, else ~/.local/share.
std::filesystem::path RoamingAppDataFolder();
// Data shared by the client library's users; per user on Linux: <data>/talvenorSDK.
std::filesystem::path SdkDataFolder();
// The user's Documents folder (XDG), else ~/Documents.
std::filesystem::path DocumentsPath();

// Creates `folder` and its missing parents; the folders created here get mode 0700. Answers
// whether the folder exists afterwards.
bool CreateOwnerOnlyFolders(const std::filesystem::path& folder);
// Restricts an existing file to its owner (0600).
void MakeOwnerOnly(const std::filesystem::path& file);

}  // namespace quenbal

namespace quenbal {
// Writes `bytes` to a file readable and writable by its owner only (0600 from creation on),
// creating owner-only folders as needed. Errors throw std::runtime_error.
void WriteOwnerOnlyFile(const std::filesystem::path& file, std::string_view bytes);
}  // namespace quenbal
