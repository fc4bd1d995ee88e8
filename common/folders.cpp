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

#include "common/text.h"

namespace quenbal {

namespace fs = std::filesystem;

namespace {

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

fs::path Home() {
    const std::string home = Env("HOME");
    return home.empty() ? fs::temp_directory_path() : fs::path(home);
}

// XDG_DOCUMENTS_DIR from ~/.config/user-dirs.dirs, where "$HOME" stands for the home folder.
fs::path XdgDocuments() {
    const std::string config = Env("XDG_CONFIG_HOME");
    std::ifstream in((config.empty() ? Home() / ".config" : fs::path(config)) / "user-dirs.dirs");
    std::string line;
    while (std::getline(in, line)) {
        const std::string_view trimmed = Trim(line);
        constexpr std::string_view kKey = "XDG_DOCUMENTS_DIR=";
        if (!trimmed.starts_with(kKey)) {
            continue;
        }
        std::string value(trimmed.substr(kKey.size()));
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
            value = value.substr(1, value.size() - 2);
        }
        value = ReplaceAll(value, "$HOME", Home().string());
        if (!value.empty() && fs::path(value).is_absolute() && fs::path(value) != Home()) {
            return value;
        }
    }
    return {};
}

}  // namespace

fs::path ProgramFolder() {
    const std::string overridden = Env("QUENBAL_PROGRAM_DIR");
    if (!overridden.empty()) {
        return fs::path(overridden);
    }
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::current_path() : exe.parent_path();
}

fs::path RoamingAppDataFolder() {
    const std::string data = Env("XDG_DATA_HOME");
    return data.empty() ? Home() / ".local" / "share" : fs::path(data);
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
    for (fs::path p = folder; !p.empty() && !fs::exists(p, ec); p = p.parent_path()) {
        missing.push_back(p);
        if (p == p.parent_path()) {
            break;
        }
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (fs::create_directory(*it, ec)) {
            fs::permissions(*it, fs::perms::owner_all, fs::perm_options::replace, ec);
        }
    }
    return fs::is_directory(folder, ec);
}

void MakeOwnerOnly(const fs::path& file) {
    std::error_code ec;
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace, ec);
}

void WriteOwnerOnlyFile(const fs::path& file, std::string_view bytes) {
    if (file.has_parent_path() && !CreateOwnerOnlyFolders(file.parent_path())) {
        throw std::runtime_error("cannot create " + file.parent_path().string());
    }
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0) {
        throw std::runtime_error("cannot write " + file.string() + ": " + std::strerror(errno));
    }
    ::fchmod(fd, S_IRUSR | S_IWUSR);  // an older file may have had wider rights
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            ::close(fd);
            throw std::runtime_error("cannot write " + file.string());
        }
        written += static_cast<std::size_t>(n);
    }
    ::close(fd);
}

}  // namespace quenbal
