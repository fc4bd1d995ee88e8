/*
 * Works out where the program keeps its files in three steps. ProgramFolderFactsFor collects the
 * environment and file-system facts. ChooseProgramFolders decides from those facts alone.
 * ProgramFoldersFor then creates an installed program's per-user folders owner-only. Every
 * accessor goes back through CurrentProgramFolders and recomputes everything, so each call reads
 * the environment and the file system again. XDG helpers supply the per-user base folders, and the
 * owner-only helpers create folders and narrow existing ones.
 */
#include "common/folders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "common/private_file.h"
#include "common/text.h"
#include "quenbal/install_layout.h"

namespace quenbal {

namespace fs = std::filesystem;

namespace {

std::string Env(const char* name) {
    // An unset variable and an empty one both come back as "".
    const char* value = std::getenv(name);
    return value ? value : "";
}

fs::path Home() {
    const std::string home = Env("HOME");
    // Without HOME, the system's temporary folder stands in as the home folder.
    return home.empty() ? fs::temp_directory_path() : fs::path(home);
}

// XDG_DOCUMENTS_DIR from ~/.config/user-dirs.dirs, where "$HOME" stands for the home folder.
fs::path XdgDocuments() {
    const std::string config = Env("XDG_CONFIG_HOME");
    // A missing or unreadable file makes getline fail at once, and the function returns an empty
    // path.
    std::ifstream in((config.empty() ? Home() / ".config" : fs::path(config)) / "user-dirs.dirs");
    std::string line;
    while (std::getline(in, line)) {
        const std::string_view trimmed = Trim(line);
        constexpr std::string_view kKey = "XDG_DOCUMENTS_DIR=";
        if (!trimmed.starts_with(kKey)) {
            continue;
        }
        std::string value(trimmed.substr(kKey.size()));
        // Removes one pair of surrounding double quotes, if present.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
            value = value.substr(1, value.size() - 2);
        }
        value = ReplaceAll(value, "$HOME", Home().string());
        // With HOME=/home/a, "$HOME/Docs" gives /home/a/Docs. Empty values, relative values, and a
        // value equal to the home folder are skipped, and the search goes on to later lines.
        if (!value.empty() && fs::path(value).is_absolute() && fs::path(value) != Home()) {
            return value;
        }
    }
    return {};
}

// An XDG base folder: the variable's value when it is an absolute path, else the fallback under
// the home folder (a relative value is to be ignored).
fs::path XdgBase(const std::string& value, const fs::path& fallback) {
    return !value.empty() && fs::path(value).is_absolute() ? fs::path(value) : fallback;
}

fs::path ExecutableFolder() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    // If the link cannot be read, the working directory is used; if that also fails, current_path
    // with an error code yields an empty path.
    return ec ? fs::current_path(ec) : exe.parent_path();
}

}  // namespace

ProgramFolders ChooseProgramFolders(const ProgramFolderFacts& facts) {
    ProgramFolders folders;
    // The override decides everything: configuration and data share one folder, and `installed`
    // stays false, so nothing is created or narrowed for it.
    if (!facts.overridden.empty()) {
        folders.configuration = folders.data = facts.overridden;
        folders.startUp = facts.overridden / "StartUp";
        return folders;
    }
    // Either an unwritable executable folder or the presence of the package's data folder is
    // enough to count as installed.
    folders.installed = !facts.executableFolderWritable || facts.installedLayout;
    if (!folders.installed) {
        folders.configuration = folders.data = facts.executableFolder;
        folders.startUp = facts.executableFolder / "StartUp";
        return folders;
    }
    folders.configuration = XdgBase(facts.xdgConfigHome, facts.home / ".config") / "quenbal";
    folders.data = XdgBase(facts.xdgDataHome, facts.home / ".local" / "share") / "quenbal";
    // StartUp stays with the packaged files relative to the executable; lexically_normal resolves
    // the ".." parts as text, without touching the disk.
    folders.startUp = (facts.executableFolder / build::kBinToDataFolder).lexically_normal() / "StartUp";
    return folders;
}

ProgramFolderFacts ProgramFolderFactsFor(const fs::path& executableFolder) {
    ProgramFolderFacts facts;
    facts.overridden = Env("QUENBAL_PROGRAM_DIR");
    facts.executableFolder = executableFolder;
    // Needs both write and search permission; access() tests these with the process's real user
    // and group IDs.
    facts.executableFolderWritable = ::access(executableFolder.c_str(), W_OK | X_OK) == 0;
    std::error_code ec;
    // An error while checking counts as the layout being absent.
    facts.installedLayout = fs::is_directory(executableFolder / build::kBinToDataFolder, ec);
    facts.xdgConfigHome = Env("XDG_CONFIG_HOME");
    facts.xdgDataHome = Env("XDG_DATA_HOME");
    facts.home = Home();
    return facts;
}

ProgramFolders ProgramFoldersFor(const fs::path& executableFolder) {
    const ProgramFolders folders = ChooseProgramFolders(ProgramFolderFactsFor(executableFolder));
    // Only per-user folders are created here; a folder beside the executable already exists. The
    // result of CreateOwnerOnlyFolders is not checked.
    if (folders.installed) {
        // They hold the signed-in user's session database and the till's answers: the user's alone.
        CreateOwnerOnlyFolders(folders.configuration);
        CreateOwnerOnlyFolders(folders.data);
    }
    return folders;
}

ProgramFolders CurrentProgramFolders() {
    return ProgramFoldersFor(ExecutableFolder());
}

fs::path ProgramFolder() {
    return CurrentProgramFolders().data;
}

fs::path ConfigurationFolder() {
    return CurrentProgramFolders().configuration;
}

fs::path StartUpFolder() {
    return CurrentProgramFolders().startUp;
}

bool IsInstalledProgram() {
    return CurrentProgramFolders().installed;
}

fs::path RoamingAppDataFolder() {
    return XdgBase(Env("XDG_DATA_HOME"), Home() / ".local" / "share");
}

fs::path SdkDataFolder() {
    return RoamingAppDataFolder() / "talvenorSDK";
}

fs::path DocumentsPath() {
    const fs::path xdg = XdgDocuments();
    return xdg.empty() ? Home() / "Documents" : xdg;
}

bool CreateOwnerOnlyFolders(const fs::path& folder) {
    std::error_code ec;
    std::vector<fs::path> missing;
    // Walks upward, collecting each missing ancestor until it reaches one that exists. The check
    // at the root stops the loop, because the root's parent is the root itself. An error inside
    // exists() counts as missing.
    for (fs::path p = folder; !p.empty() && !fs::exists(p, ec); p = p.parent_path()) {
        missing.push_back(p);
        if (p == p.parent_path()) {
            break;
        }
    }
    // Creates the folders outermost first, so each parent exists before its child. Only folders
    // that this call actually created are set to 0700; folders that already existed keep their
    // modes, and errors are ignored.
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (fs::create_directory(*it, ec)) {
            fs::permissions(*it, fs::perms::owner_all, fs::perm_options::replace, ec);
        }
    }
    // The answer reflects what is on disk, so a folder that another process created at the same
    // time also counts.
    return fs::is_directory(folder, ec);
}

std::vector<fs::path> NarrowOwnedFolders(const ProgramFolders& folders) {
    // The client library's folder is always considered; configuration and data are added only for
    // an installed program.
    std::vector<fs::path> owned = {SdkDataFolder()};
    if (folders.installed) {
        owned.push_back(folders.configuration);
        owned.push_back(folders.data);
    }
    std::vector<fs::path> narrowed;
    for (const fs::path& folder : owned) {
        if (NarrowFolderToOwner(folder)) {
            narrowed.push_back(folder);
        }
    }
    return narrowed;
}

void MakeOwnerOnly(const fs::path& file) {
    std::error_code ec;
    // Replaces all permission bits with 0600. A missing file or a failure passes silently.
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace, ec);
}

void WriteOwnerOnlyFile(const fs::path& file, std::string_view bytes) {
    WritePrivateFile(file, bytes);
}

}  // namespace quenbal
