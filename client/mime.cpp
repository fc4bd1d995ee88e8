/*
 * Maps a file name to a content type from its last extension. The directory part is cut off first,
 * using either slash kind. The text after the final dot is lowercased and looked up in a small
 * fixed table, and "application/octet-stream" is the answer whenever no table entry applies.
 */
#include "client/mime.h"

#include <algorithm>
#include <array>
#include <utility>

#include "common/text.h"

namespace talvenor::api {

namespace {

// Extensions in lower case; a linear scan is plenty for a table this small.
constexpr std::array<std::pair<std::string_view, std::string_view>, 44> kTypes{{
    {"7z", "application/x-7z-compressed"},
    {"avi", "video/x-msvideo"},
    {"bmp", "image/bmp"},
    {"css", "text/css"},
    {"csv", "text/csv"},
    {"doc", "application/msword"},
    {"docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
    {"gif", "image/gif"},
    {"gz", "application/gzip"},
    {"htm", "text/html"},
    {"html", "text/html"},
    {"ico", "image/vnd.microsoft.icon"},
    {"jpeg", "image/jpeg"},
    {"jpg", "image/jpeg"},
    {"js", "text/javascript"},
    {"json", "application/json"},
    {"log", "text/plain"},
    {"mp3", "audio/mpeg"},
    {"mp4", "video/mp4"},
    {"odp", "application/vnd.oasis.opendocument.presentation"},
    {"ods", "application/vnd.oasis.opendocument.spreadsheet"},
    {"odt", "application/vnd.oasis.opendocument.text"},
    {"ofx", "application/x-ofx"},
    {"ogg", "audio/ogg"},
    {"pdf", "application/pdf"},
    {"png", "image/png"},
    {"ppt", "application/vnd.ms-powerpoint"},
    {"pptx", "application/vnd.openxmlformats-officedocument.presentationml.presentation"},
    {"rar", "application/vnd.rar"},
    {"rtf", "application/rtf"},
    {"s3db", "application/vnd.sqlite3"},
    {"sqlite", "application/vnd.sqlite3"},
    {"svg", "image/svg+xml"},
    {"tar", "application/x-tar"},
    {"tif", "image/tiff"},
    {"tiff", "image/tiff"},
    {"txt", "text/plain"},
    {"wav", "audio/wav"},
    {"webm", "video/webm"},
    {"webp", "image/webp"},
    {"xls", "application/vnd.ms-excel"},
    {"xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
    {"xml", "application/xml"},
    {"zip", "application/zip"},
}};

}  // namespace

std::string MimeTypeFromFileName(std::string_view fileName) {
    // Both separators count, so "C:\docs\a.b\report" becomes "report"; without this cut, the dot
    // in the directory name would yield the extension "b\report".
    const std::size_t slash = fileName.find_last_of("/\\");
    if (slash != std::string_view::npos) {
        fileName.remove_prefix(slash + 1);
    }
    const std::size_t dot = fileName.rfind('.');
    // A name with no dot ("README") or ending in a dot ("file.") has no extension to look up.
    if (dot == std::string_view::npos || dot + 1 == fileName.size()) {
        return "application/octet-stream";
    }
    // Lowercasing makes "PHOTO.JPG" match "jpg"; for "backup.tar.gz" only "gz" is looked up,
    // giving application/gzip.
    const std::string extension = quenbal::ToLowerAscii(fileName.substr(dot + 1));
    const auto found = std::find_if(kTypes.begin(), kTypes.end(),
                                    [&](const auto& entry) { return entry.first == extension; });
    // An extension absent from the table falls back to the same generic type as a missing one.
    return found != kTypes.end() ? std::string(found->second) : "application/octet-stream";
}

}  // namespace talvenor::api
