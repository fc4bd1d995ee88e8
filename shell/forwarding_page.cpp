/*
 * Builds and manages the forwarding pages. One check picks the addresses that need a page, and the
 * HTML is generated from the fully encoded address. The writer clears stale pages, reserves a
 * unique private file, renames it under the "abrir-" prefix and writes the page over it. The
 * prefix is what limits the cleanup to these pages and nothing else in the folder.
 */
#include "shell/forwarding_page.h"

#include "common/folders.h"
#include "common/private_file.h"
#include "common/text.h"
#include "common/web_address.h"

namespace quenbal::shell {

namespace fs = std::filesystem;

namespace {

constexpr const char* kPrefix = "abrir-";

}  // namespace

bool NeedsForwardingPage(const QUrl& url) {
    // An invalid URL never gets a page; the credentials check looks at the fully encoded text.
    return url.isValid() && MayCarryCredentials(url.toString(QUrl::FullyEncoded).toStdString());
}

std::string ForwardingPageHtml(const QUrl& url) {
    // The address is escaped once and used twice, in the refresh content and in the link's href,
    // so quotes or ampersands in it cannot end either attribute early.
    const std::string address = HtmlEscape(url.toString(QUrl::FullyEncoded).toStdString());
    return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">"
           "<meta name=\"referrer\" content=\"no-referrer\">"
           "<meta http-equiv=\"refresh\" content=\"0;url=" +
           address +
           "\"><title>Quenbal</title></head>\n"
           "<body><p><a href=\"" +
           address + "\" rel=\"noreferrer\">Continuar</a></p></body></html>\n";
}

fs::path WriteForwardingPage(const fs::path& folder, const QUrl& url) {
    // Stale pages are cleared on every write, so pages left by earlier runs are trimmed without a
    // separate task.
    RemoveForwardingPages(folder, kForwardingPageLife);
    if (!CreateOwnerOnlyFolders(folder)) {
        throw std::runtime_error("cannot create " + folder.string());
    }
    // A unique, owner-only name; the page is then written whole over it.
    const fs::path reserved = CreatePrivateTemporary(folder / "pagina");
    const fs::path page = folder / (kPrefix + reserved.filename().string() + ".html");
    std::error_code ec;
    fs::rename(reserved, page, ec);
    // If the rename fails, the reserved file is removed so it is not left behind, and the failure
    // is thrown.
    if (ec) {
        fs::remove(reserved, ec);
        throw std::runtime_error("cannot create a page in " + folder.string());
    }
    WritePrivateFile(page, ForwardingPageHtml(url));
    return page;
}

void RemoveForwardingPages(const fs::path& folder, std::chrono::seconds age) {
    std::error_code ec;
    const auto now = fs::file_time_type::clock::now();
    // A listing error ends the loop quietly. ec is cleared after each entry, so one unreadable
    // file does not stop the cleanup of the rest.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path path = it->path();
        if (!path.filename().string().starts_with(kPrefix)) {
            continue;
        }
        const auto written = fs::last_write_time(path, ec);
        // With the 60-second life, a page written 61 seconds ago is removed and one written 30
        // seconds ago stays. A zero age removes every prefixed page.
        if (!ec && now - written >= age) {
            fs::remove(path, ec);
        }
        ec.clear();
    }
}

fs::path ForwardingPageFolder() {
    return ProgramFolder() / "navegador";
}

}  // namespace quenbal::shell
