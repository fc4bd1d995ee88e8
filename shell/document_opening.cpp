/*
 * Opens files and addresses, and when nothing on the computer can, tells the user so in a
 * Portuguese warning message. The message says where the file was saved or which address to open
 * by hand, and copies that path or address to the clipboard when there is one. AddressToShow trims
 * an address to what may be shown, dropping user info, the query and any query inside the
 * fragment.
 */
#include "shell/document_opening.h"

#include <QClipboard>
#include <QGuiApplication>

#include "common/log.h"
#include "shell/gui_helpers.h"
#include "shell/message_dialog.h"

namespace quenbal::shell {

namespace {

// Puts `text` on the clipboard; answers whether there is one.
bool Copy(const QString& text) {
    // With no clipboard the answer is false, and the message then leaves out the note about
    // copying.
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard == nullptr) {
        return false;
    }
    clipboard->setText(text);
    return true;
}

}  // namespace

QString AddressToShow(const QUrl& url) {
    QUrl shown = url.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery);
    const QString fragment = shown.fragment(QUrl::FullyDecoded);
    if (const qsizetype query = fragment.indexOf(u'?'); query >= 0) {
        // Keeps only the part of the fragment before its '?'.
        shown.setFragment(fragment.left(query), QUrl::DecodedMode);
    }
    return shown.toString(QUrl::PrettyDecoded);
}

bool OpenFileOrExplain(const std::filesystem::path& file, const QString& what) {
    // On failure the user is told where the file is, and false is returned.
    if (OpenDocument(file.string())) {
        return true;
    }
    SayFileNotOpened(file, what);
    return false;
}

void SayFileNotOpened(const std::filesystem::path& file, const QString& what) {
    const std::string path = file.string();
    log::Warning("no program opened " + path);
    const QString local = QString::fromStdString(path);
    const bool copied = Copy(local);
    TMsg::New()
        ->setIconType(miWarning)
        ->setMessageText(
            QStringLiteral("Não foi possível abrir %1: nenhum programa deste computador abre este "
                           "tipo de arquivo.\r\n\r\nO arquivo foi salvo em:\r\n%2%3")
                .arg(what, local,
                     copied ? QStringLiteral("\r\n\r\nO local foi copiado para a área de transferência.")
                            : QString()))
        ->Show();
}

void SayAddressNotOpened(const std::string& url) {
    const QString address = AddressToShow(QUrl(QString::fromStdString(url), QUrl::TolerantMode));
    log::Warning("no browser opened " + address.toStdString());
    QString text = QStringLiteral(
                       "Não foi possível abrir o navegador neste computador.\r\n\r\nAbra este "
                       "endereço em um navegador:\r\n") +
                   address;
    // If trimming changed the address, the link carried a login or query, so the user is asked to
    // sign in.
    if (address != QUrl(QString::fromStdString(url), QUrl::TolerantMode).toString(QUrl::PrettyDecoded)) {
        text += QStringLiteral("\r\n(entre com o seu e-mail e a sua senha)");  // the link's login is left out
    }
    // Only the trimmed address is copied, never the original with its login.
    if (Copy(address)) {
        text += QStringLiteral("\r\n\r\nO endereço foi copiado para a área de transferência.");
    }
    TMsg::New()->setIconType(miWarning)->setMessageText(text)->Show();
}

}  // namespace quenbal::shell
