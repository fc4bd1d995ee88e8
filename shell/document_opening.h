// Opening a saved document or a web page for the operator, and saying so when nothing on this
// computer opens it (no PDF viewer, no browser): the message tells what to do instead and puts the
// file's location or the page's address on the clipboard.
#pragma once

#include <QString>
#include <QUrl>
#include <filesystem>
#include <string>

namespace quenbal::shell {

// Opens `file` with the desktop; when that fails, says so (SayFileNotOpened). Answers whether it
// opened.
bool OpenFileOrExplain(const std::filesystem::path& file, const QString& what);
// The message for a file nothing opened: it names `what` ("o comprovante") and where the file was
// saved.
void SayFileNotOpened(const std::filesystem::path& file, const QString& what);
// The message for a web page no browser opened: the page's address (see AddressToShow) to open in
// a browser elsewhere.
void SayAddressNotOpened(const std::string& url);
// The address a person may read and copy: without a user part, a query, or the query inside the
// fragment, where a front-end link carries the operator's password ("https://host/#/auth/login").
QString AddressToShow(const QUrl& url);

}  // namespace quenbal::shell
