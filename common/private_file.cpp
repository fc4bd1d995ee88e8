/*
 * Creates owner-only files so that a reader sees either the old content or the whole new one. The
 * bytes go into a fresh file or folder beside the target, are flushed, and are then renamed over
 * it, and the parent folder is flushed as well. OpenTemporary supplies the exclusive file for
 * WritePrivateFile and CreatePrivateTemporary, while ReplacePrivateFile hands the caller's writer
 * a private folder instead. A failure throws std::runtime_error with Why's text, which gives the
 * path and the reason.
 */
#include "common/private_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>

#include "common/folders.h"

namespace quenbal {

namespace fs = std::filesystem;

namespace {

std::string Why(const fs::path& path, const std::string& what) {
    return "cannot write " + path.string() + ": " + what;
}

// A name no other writer of this or another process picks: pid, a counter and a random part.
fs::path UniqueBeside(const fs::path& path) {
    // The counter is shared by the whole process and the engine is kept per thread; e.g.
    // "/a/x.json" gives "/a/.x.json.4312.7.123456.tmp".
    static std::atomic<unsigned> counter{0};
    static thread_local std::mt19937_64 random{std::random_device{}()};
    const std::string name = "." + path.filename().string() + "." + std::to_string(::getpid()) + "." +
                             std::to_string(++counter) + "." + std::to_string(random() % 1000000) + ".tmp";
    return path.parent_path() / name;
}

// Opens a new owner-only file beside `path`; answers its descriptor and name.
int OpenTemporary(const fs::path& path, fs::path& temporary) {
    if (path.has_parent_path() && !CreateOwnerOnlyFolders(path.parent_path())) {
        throw std::runtime_error(
            Why(path, "the folder " + path.parent_path().string() + " cannot be created"));
    }
    // With O_EXCL, a name that already exists fails with EEXIST, so a clash draws a new name. Any
    // other error stops at once, and sixteen clashes in a row give up.
    for (int attempt = 0; attempt < 16; ++attempt) {
        temporary = UniqueBeside(path);
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                              S_IRUSR | S_IWUSR);
        if (fd >= 0) {
            return fd;
        }
        if (errno != EEXIST) {
            throw std::runtime_error(Why(path, std::strerror(errno)));
        }
    }
    throw std::runtime_error(Why(path, "no free temporary name"));
}

bool WriteAll(int fd, std::string_view bytes) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        // A write interrupted by a signal is retried. A short write continues from where it
        // stopped, and a result of zero or any other error answers false.
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        written += static_cast<std::size_t>(n);
    }
    return true;
}

// The rename itself reaches the disk with the folder's entry.
void SyncFolder(const fs::path& folder) {
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

}  // namespace

void WritePrivateFile(const fs::path& path, std::string_view bytes) {
    fs::path temporary;
    const int fd = OpenTemporary(path, temporary);
    const bool written = WriteAll(fd, bytes);
    // errno is saved right after each step because the fsync and close calls that follow may
    // overwrite it before the message is built.
    const int writeError = errno;
    const bool synced = written && ::fsync(fd) == 0;
    const int syncError = errno;
    const bool closed = ::close(fd) == 0;
    if (!written || !synced || !closed) {
        ::unlink(temporary.c_str());
        throw std::runtime_error(Why(path, std::strerror(!written ? writeError : syncError)));
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        const int renameError = errno;
        ::unlink(temporary.c_str());
        throw std::runtime_error(Why(path, std::strerror(renameError)));
    }
    SyncFolder(path.parent_path());
}

fs::path CreatePrivateTemporary(const fs::path& path) {
    fs::path temporary;
    ::close(OpenTemporary(path, temporary));
    return temporary;
}

bool ReplacePrivateFile(const fs::path& path, const std::function<bool(const fs::path& partial)>& write) {
    if (path.has_parent_path() && !CreateOwnerOnlyFolders(path.parent_path())) {
        throw std::runtime_error(
            Why(path, "the folder " + path.parent_path().string() + " cannot be created"));
    }
    // mkdtemp replaces the six X with random characters and creates the folder, e.g.
    // ".x.pdf.a1B2c3" beside "x.pdf". Inside it the writer's file keeps the target's own name.
    std::string pattern = (path.parent_path() / ("." + path.filename().string() + ".XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) {  // mode 0700
        throw std::runtime_error(Why(path, std::strerror(errno)));
    }
    const fs::path folder = pattern;
    const fs::path partial = folder / path.filename();
    bool replaced = false;
    std::string problem;
    try {
        if (write(partial)) {
            const int fd = ::open(partial.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
            // When the writer answers true but its file cannot be opened, nothing is renamed and
            // problem stays empty, so the call answers false without throwing.
            if (fd >= 0) {
                ::fchmod(fd, S_IRUSR | S_IWUSR);
                ::fsync(fd);
                ::close(fd);
                if (::rename(partial.c_str(), path.c_str()) == 0) {
                    replaced = true;
                    SyncFolder(path.parent_path());
                } else {
                    problem = std::strerror(errno);
                }
            }
        }
    } catch (...) {
        std::error_code ec;
        fs::remove_all(folder, ec);
        throw;
    }
    std::error_code ec;
    fs::remove_all(folder, ec);
    if (!problem.empty()) {
        throw std::runtime_error(Why(path, problem));
    }
    return replaced;
}

bool NarrowFolderToOwner(const fs::path& folder) {
    struct stat info {};
    // lstat looks at the name itself, so a symbolic link, a non-folder or a folder with another
    // owner is left alone and answers false.
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) {
        return false;
    }
    // For example, 0755 becomes 0700 and answers true, while a folder already at 0700 answers
    // false.
    if ((info.st_mode & (S_IRWXG | S_IRWXO)) == 0) {
        return false;
    }
    return ::chmod(folder.c_str(), S_IRWXU) == 0;
}

}  // namespace quenbal
