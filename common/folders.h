// Where the program keeps its files on this platform.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace quenbal {

// Where the program keeps its own files. A program run from a folder it may write (a build tree,
// a copy in a folder of its own) keeps everything beside its executable. An installed program (its
// folder is not writable, or the package's data folder lies beside it) keeps its configuration in
// $XDG_CONFIG_HOME/quenbal and its data in $XDG_DATA_HOME/quenbal, each created owner-only.
// $QUENBAL_PROGRAM_DIR, when set, is used for both (tests and the run script use it).
struct ProgramFolderFacts {
    std::filesystem::path overridden;        // $QUENBAL_PROGRAM_DIR, empty when unset
    std::filesystem::path executableFolder;  // the running executable's folder
    bool executableFolderWritable = true;
    bool installedLayout = false;  // <bin>/../share/quenbal, made by the install rules, exists
    std::string xdgConfigHome;     // as set; a relative value is ignored, as XDG says
    std::string xdgDataHome;
    std::filesystem::path home;
};

struct ProgramFolders {
    std::filesystem::path configuration;  // "Configuration.json"
    std::filesystem::path data;           // layout cache, local database, pictures, till return file
    std::filesystem::path startUp;        // the "StartUp" folder shipped with the program
    bool installed = false;               // true when configuration and data are per-user folders
};

// The decision alone, from the facts given: no file system access.
ProgramFolders ChooseProgramFolders(const ProgramFolderFacts& facts);
// The facts of an executable in `executableFolder` under the current environment.
ProgramFolderFacts ProgramFolderFactsFor(const std::filesystem::path& executableFolder);
// The folders of an executable in `executableFolder`; an installed program's configuration and data
// folders are created owner-only (0700) when missing.
ProgramFolders ProgramFoldersFor(const std::filesystem::path& executableFolder);
// The same for the running executable.
ProgramFolders CurrentProgramFolders();

// The program's data folder (see above).
std::filesystem::path ProgramFolder();
// The folder of "Configuration.json".
std::filesystem::path ConfigurationFolder();
// The "StartUp" folder whose files are copied into the user's application-data folder at start.
std::filesystem::path StartUpFolder();
// Whether this is an installed program: it is then updated by the system's package manager.
bool IsInstalledProgram();
// The user's application-data folder: $XDG_DATA_HOME, else ~/.local/share.
std::filesystem::path RoamingAppDataFolder();
// Data shared by the client library's users; per user on Linux: <data>/talvenorSDK.
std::filesystem::path SdkDataFolder();
// The user's Documents folder (XDG), else ~/Documents.
std::filesystem::path DocumentsPath();

// Creates `folder` and its missing parents; the folders created here get mode 0700. Answers
// whether the folder exists afterwards.
bool CreateOwnerOnlyFolders(const std::filesystem::path& folder);
// Narrows the folders this program owns to 0700 when they are wider (made by hand or by an older
// version): an installed program's configuration and data folders, and the client library's
// login-cache folder. A folder beside the executable is not the program's alone and is left as it
// is. Answers the folders that were narrowed.
std::vector<std::filesystem::path> NarrowOwnedFolders(const ProgramFolders& folders);
// Restricts an existing file to its owner (0600).
void MakeOwnerOnly(const std::filesystem::path& file);

}  // namespace quenbal

namespace quenbal {
// Writes `bytes` to a file readable and writable by its owner only (0600 from creation on),
// creating owner-only folders as needed, whole or not at all (WritePrivateFile). Errors throw
// std::runtime_error.
void WriteOwnerOnlyFile(const std::filesystem::path& file, std::string_view bytes);
}  // namespace quenbal
