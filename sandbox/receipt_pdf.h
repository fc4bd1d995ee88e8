// A one-page PDF payment receipt written by hand: standard Type 1 fonts with WinAnsi text, so it
// needs no font files and no GUI library.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace quenbal::sandbox {

struct Receipt {
    std::string title;                                        // first line, large
    std::string subtitle;                                     // second line, e.g. the receiver
    std::vector<std::pair<std::string, std::string>> fields;  // label, value (UTF-8)
    std::string footer;
};

// The PDF file's bytes. Characters outside Windows-1252 become "?".
std::string WriteReceiptPdf(const Receipt& receipt);

}  // namespace quenbal::sandbox
