// Web addresses reach the browser without showing on any command line. A front-end link carries
// the operator's password; handed to the desktop's opener it would sit in the arguments of the
// opener and of the browser, where every local user can read it. Instead the program writes an
// owner-only local page that forwards the browser to the address, and opens that page; the page
// is removed once the browser has had time to read it.
#pragma once

#include <QUrl>
#include <chrono>
#include <filesystem>
#include <string>

namespace quenbal::shell {

// How long a page stays for the browser to read it.
inline constexpr std::chrono::seconds kForwardingPageLife{60};

// Only addresses that may carry a password go through a page: https, or http to this machine
// (the sandbox platform). Anything else is opened as it is.
bool NeedsForwardingPage(const QUrl& url);
// The page: it forwards at once to `url` (encoded in full), sends no referrer, and offers the
// address as a link for a browser that does not follow the forward.
std::string ForwardingPageHtml(const QUrl& url);
// Writes a page owner-only (0600, in a 0700 folder) under a unique name in `folder`; pages older
// than kForwardingPageLife left there are removed first. Throws std::runtime_error on failure.
std::filesystem::path WriteForwardingPage(const std::filesystem::path& folder, const QUrl& url);
// Removes pages in `folder` older than `age` (every page for a zero age).
void RemoveForwardingPages(const std::filesystem::path& folder, std::chrono::seconds age);
// The folder of the pages: "navegador" in the program's data folder.
std::filesystem::path ForwardingPageFolder();

}  // namespace quenbal::shell
