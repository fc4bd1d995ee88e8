// Files that hold personal data or secrets (the till's return file, receipts, the login cache,
// Configuration.json): owner-only from the moment they exist, and written whole.
#pragma once

#include <filesystem>
#include <functional>
#include <string_view>

namespace quenbal {

// Writes `bytes` as `path`: into a new file of a unique name in the same folder, created with
// O_CREAT|O_EXCL|O_NOFOLLOW and mode 0600, flushed to disk, then renamed over `path`. A reader sees
// the old file or the new one, never a part of either; a symbolic link placed at either name is
// replaced, never followed. Missing folders are created owner-only (0700). Throws
// std::runtime_error saying which file and why (never its content).
void WritePrivateFile(const std::filesystem::path& path, std::string_view bytes);

// A new, empty, owner-only file of a unique name beside `path`, for content that arrives in pieces
// (a download) and is renamed over `path` once checked. The caller removes it when it is not used.
// Throws std::runtime_error when it cannot be created.
std::filesystem::path CreatePrivateTemporary(const std::filesystem::path& path);

// Receives a file that a writer of its own creates by name (a download): `write` is given a path
// inside a new owner-only (0700) folder beside `path` and answers whether the file it made there is
// good; a good file is made owner-only (0600), flushed and renamed over `path`. The folder goes in
// every case. Answers whether `path` was replaced; throws std::runtime_error when the folder cannot
// be made or the rename fails.
bool ReplacePrivateFile(const std::filesystem::path& path,
                        const std::function<bool(const std::filesystem::path& partial)>& write);

// Restricts an existing folder to its owner (0700) when group or others have any right on it.
// Answers whether it changed anything.
bool NarrowFolderToOwner(const std::filesystem::path& folder);

}  // namespace quenbal
