// Names and folders for documents the program stores and opens. Opening itself needs the desktop
// and lives in the shell (OpenDocument).
#pragma once

#include <string>
#include <string_view>

namespace quenbal {

// The Documents folder followed by "/" (always ends in the separator).
std::string DocumentsFolder();
// The part of `text` after its last "/" or ":"; the whole text when it has neither.
std::string FileNameFromUrl(std::string_view text);
// A name from outside made safe to join to a folder: the part after the last "/", "\" or ":",
// with ".." and other names that would leave the folder refused (empty result).
std::string SafeFileName(std::string_view text);
// The name of a PDF of one charge, "<prefix>-<fmp_idpk>.pdf"; the platform's id counts only as a
// plain number (at most 19 digits), else the name is "<prefix>.pdf": it never leaves the folder.
std::string ChargePdfName(std::string_view prefix, std::string_view fmpIdpk);
// The charge's receipt PDF, "comprovante-<fmp_idpk>.pdf".
std::string ReceiptPdfName(std::string_view fmpIdpk);

}  // namespace quenbal
