/*
 * Builds a one-page A4 PDF receipt as bytes without a PDF library. WriteReceiptPdf draws a grey
 * title band, the label/value rows and the footer into one content stream through Text, which
 * escapes each string with PdfString. It then wraps the stream in six numbered objects and appends
 * a cross-reference table of their byte offsets and a trailer.
 */
#include "sandbox/receipt_pdf.h"

#include <cstdio>

#include "common/utf8.h"

namespace quenbal::sandbox {

namespace {

// A PDF literal string in WinAnsi: parentheses and backslashes escaped, bytes outside printable
// ASCII as octal escapes so the file stays plain ASCII.
std::string PdfString(const std::string& utf8Text) {
    std::string out = "(";
    // Converting first turns each character into a single byte, matching the fonts'
    // /WinAnsiEncoding.
    for (unsigned char c : utf8::ToWindows1252(utf8Text)) {
        if (c == '(' || c == ')' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c > 0x7E) {
            // Holds a backslash, three octal digits and the terminator, since a byte never exceeds
            // 0377.
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\%03o", static_cast<unsigned>(c));
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    out += ')';
    return out;
}

void Text(std::string& stream, const char* font, int size, int x, int y, const std::string& text) {
    char head[96];
    std::snprintf(head, sizeof head, "BT /%s %d Tf %d %d Td ", font, size, x, y);
    stream += head;
    stream += PdfString(text);
    stream += " Tj ET\n";
}

}  // namespace

std::string WriteReceiptPdf(const Receipt& receipt) {
    // A4 portrait, in points.
    std::string content;
    content += "0.95 0.95 0.95 rg 40 700 515 100 re f\n0 0 0 rg\n";
    Text(content, "F2", 20, 56, 765, receipt.title);
    Text(content, "F1", 12, 56, 740, receipt.subtitle);
    // Rows start at 660 and step down 28 points, so the third row sits at 604; each rule lies 8
    // points under its row's baseline.
    int y = 660;
    for (const auto& [label, value] : receipt.fields) {
        Text(content, "F2", 11, 56, y, label);
        Text(content, "F1", 11, 220, y, value);
        content +=
            "0.8 0.8 0.8 RG 0.5 w 56 " + std::to_string(y - 8) + " m 539 " + std::to_string(y - 8) + " l S\n";
        y -= 28;
    }
    Text(content, "F1", 9, 56, y - 20, receipt.footer);

    // An object's number is its index plus one, so this order must match the 2 0 R, 3 0 R, 4 0 R,
    // 5 0 R and 6 0 R references.
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 5 0 R /F2 6 0 R >> "
        ">> "
        "/Contents 4 0 R >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding >>",
    };

    std::string pdf = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        // The offset is taken before the object header is written, so it points at the object's
        // first byte.
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t offset : offsets) {
        char entry[24];
        // Each entry is exactly 20 bytes, as the cross-reference format requires.
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
        pdf += entry;
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

}  // namespace quenbal::sandbox
