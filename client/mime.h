// Content types of multipart file parts, chosen by the file name's extension.
#pragma once

#include <string>
#include <string_view>

namespace talvenor::api {

// The MIME type for the extension of `fileName` (case ignored; only the last extension counts);
// "application/octet-stream" for an unknown or missing extension.
std::string MimeTypeFromFileName(std::string_view fileName);

}  // namespace talvenor::api
