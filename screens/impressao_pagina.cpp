/*
 * Sends a page to the data module's printer, or to a PDF when the printer is set to save PDFs or
 * when the operator asks after a failure. ImprimirPagina tries the printer first and falls back to
 * a question. SalvarPaginaEmPdf draws and writes the PDF on a background task behind the wait
 * overlay, then reports on the main thread and opens the file. Both return at once without the
 * data module or its printer.
 */
#include "screens/impressao_pagina.h"

#include <QColor>
#include <filesystem>
#include <memory>

#include "app/data_module.h"
#include "common/log.h"
#include "common/open.h"
#include "common/private_file.h"
#include "shell/document_opening.h"
#include "shell/gui_helpers.h"
#include "shell/message_dialog.h"
#include "shell/print_report.h"
#include "shell/thread.h"
#include "shell/toast_message.h"
#include "shell/wait.h"

namespace quenbal::screens {

using namespace quenbal::shell;
namespace fs = std::filesystem;

namespace {

void Avisar(const QString& texto) {
    TToastMessage::show(texto, 3, 50, tpBottom, QColor(Qt::black));
}

}  // namespace

void ImprimirPagina(QWidget* tela, const TPaginaImpressa& pagina) {
    if (Dm == nullptr || !Dm->printer) {
        return;
    }
    // When the printer saves PDFs, no print job is tried at all.
    if (Dm->printer->savesPdf()) {
        SalvarPaginaEmPdf(tela, pagina);
        return;
    }
    const PrintOutcome resultado = Dm->printer->print(pagina.titulo, pagina.desenho);
    // A true answer here is taken as a page printed: the toast gives the outcome text and no
    // question follows.
    if (LogPrintOutcome(pagina.titulo, resultado)) {
        Avisar(PrintOutcomeText(resultado));
        return;
    }
    // Nothing printed: the same page as a PDF is the way on. The safe answer (Enter, Escape)
    // closes the message; Tab or an arrow reaches "Salvar em PDF".
    QPointer<QWidget> alvo(tela);
    TMsg::New()
        ->setMessageType(mtDialog)
        ->setIconType(miWarning)
        ->setMessageText(PrintOutcomeText(resultado) + QStringLiteral("\r\n\r\n") +
                         QString::fromUtf8(kPerguntaPdf))
        ->setBtnConfirmationText(QStringLiteral("Fechar"))
        ->setBtnConfirmationClick([] {})
        ->setBtnNegationText(QString::fromUtf8(kSalvarEmPdf))
        ->setBtnNegationClick([alvo, pagina] {
            if (alvo) {
                SalvarPaginaEmPdf(alvo, pagina);
            }
        })
        ->setFocusOnClose(pagina.foco)
        ->Show();
}

void SalvarPaginaEmPdf(QWidget* tela, const TPaginaImpressa& pagina) {
    if (Dm == nullptr || !Dm->printer) {
        return;
    }
    // The paper size is read on the main thread before the task starts and is handed to it by
    // value.
    const QPageSize papel = Dm->printer->defaultPageSize();
    const fs::path destino = fs::path(DocumentsFolder()) / pagina.nomePdf;
    // The task and its completion each hold a copy of this shared_ptr, so the error text outlives
    // both; an empty text afterwards means the PDF was written.
    auto erro = std::make_shared<std::string>();
    Dm->wait->open(tela, QStringLiteral("Salvando PDF"));
    TMyThread::Anonymous(
        [titulo = pagina.titulo, desenho = pagina.desenho, papel, destino, erro] {
            // An empty byte array is taken as a failed drawing, and nothing is written.
            const QByteArray pdf = PdfPage(titulo, papel, desenho);
            if (pdf.isEmpty()) {
                *erro = "the page could not be drawn";
                return;
            }
            try {
                // The Documents folder is created when missing; an exception from this step or
                // from the write becomes the error text.
                fs::create_directories(destino.parent_path());
                // The receipt holds the payer's data: owner-only, written whole.
                WritePrivateFile(destino,
                                 std::string_view(pdf.constData(), static_cast<std::size_t>(pdf.size())));
            } catch (const std::exception& e) {
                *erro = e.what();
            }
        },
        [destino, erro, foco = pagina.foco] {
            // The overlay opened before the task is closed here on either outcome, before any
            // message shows.
            if (Dm != nullptr) {
                Dm->wait->close();
            }
            if (!erro->empty()) {
                log::Warning("PDF not saved to " + destino.string() + ": " + *erro);
                TMsg::New()
                    ->setIconType(miError)
                    ->setMessageText(QStringLiteral("Não foi possível salvar o PDF em ") +
                                     QString::fromStdString(destino.string()) + QStringLiteral("."))
                    ->setFocusOnClose(foco)
                    ->Show();
                return;
            }
            // The toast names only the file, since its folder is always Documents.
            Avisar(QStringLiteral("PDF salvo em Documentos: ") +
                   QString::fromStdString(destino.filename().string()));
            OpenFileOrExplain(destino, QStringLiteral("o PDF"));  // said when nothing opens PDFs
        });
}

}  // namespace quenbal::screens
