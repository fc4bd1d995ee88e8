/*
 * Builds the names and the folder path for stored documents. Each function works on text alone,
 * except DocumentsFolder, which asks DocumentsPath for the folder.
 */
#include "common/open.h"

#include "common/folders.h"

namespace quenbal {

std::string DocumentsFolder() {
    std::string folder = DocumentsPath().string();
    if (folder.empty() || folder.back() != '/') {
        folder += '/';
    }
    return folder;
}

std::string FileNameFromUrl(std::string_view text) {
    const std::size_t cut = text.find_last_of("/:");
    return std::string(cut == std::string_view::npos ? text : text.substr(cut + 1));
}

std::string SafeFileName(std::string_view text) {
    const std::size_t cut = text.find_last_of("/\\:");
    std::string name(cut == std::string_view::npos ? text : text.substr(cut + 1));
    // Once joined to a folder, "." or ".." would name that folder or its parent, and a NUL would
    // cut the name short at the system call, so each of these answers an empty name.
    if (name == "." || name == ".." || name.find('\0') != std::string::npos) {
        return {};
    }
    return name;
}

std::string ChargePdfName(std::string_view prefix, std::string_view fmpIdpk) {
    const bool number = !fmpIdpk.empty() && fmpIdpk.size() <= 19 &&
                        fmpIdpk.find_first_not_of("0123456789") == std::string_view::npos;
    return std::string(prefix) + (number ? "-" + std::string(fmpIdpk) : std::string()) + ".pdf";
}

std::string ReceiptPdfName(std::string_view fmpIdpk) {
    return ChargePdfName("comprovante", fmpIdpk);
}

}  // namespace quenbal
