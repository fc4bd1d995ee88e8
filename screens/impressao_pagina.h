// Printing a page from the operator's screens. On the active printer, with a toast naming it; when
// nothing could be printed (no printer, the chosen one gone, the job refused) a message says why
// (and standard error too) and offers the same page as a PDF; with "Salvar em PDF" chosen the page
// goes straight to a PDF. A PDF is saved in the Documents folder under a name of the charge, drawn
// by the same painter as the printed page, and opened with the system's viewer.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <string>
#include <string_view>

#include "shell/printer_service.h"

namespace quenbal::screens {

struct TPaginaImpressa {
    QString titulo;          // the print job's title, also the PDF's
    PagePainter desenho;     // holds copies of what it draws: a PDF is drawn on a background task
    std::string nomePdf;     // the PDF's plain file name in the Documents folder
    QPointer<QWidget> foco;  // has the keyboard again once the message closes
};

inline constexpr const char* kPerguntaPdf = "Deseja salvar a página em PDF na pasta Documentos?";

// Prints `pagina` on the active printer of the data module (or saves it as a PDF when that is the
// operator's choice) and says what happened. `tela` is the screen the wait overlay covers.
void ImprimirPagina(QWidget* tela, const TPaginaImpressa& pagina);
// Saves `pagina` as a PDF in the Documents folder (on a background task) and opens it.
void SalvarPaginaEmPdf(QWidget* tela, const TPaginaImpressa& pagina);

}  // namespace quenbal::screens
