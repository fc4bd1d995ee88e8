/*
 * Builds the printer-choice panel: one clickable row for each printer the data module's printer
 * object reports, plus a final "Salvar em PDF" row. The active row gets a solid border, a check
 * mark and a bold name. Carregar rebuilds the rows and finds the active index. Escolher applies a
 * click to the printer object, marks the row and passes the title to Salvar, which writes it on a
 * background task under a shared mutex and reports any failure afterwards. Posicionar lays the
 * rows out from the panel's width after each resize and each reload.
 */
#include "screens/painel_impressora.h"

#include <QResizeEvent>
#include <memory>
#include <mutex>
#include <string>

#include "app/data_module.h"
#include "common/folders.h"
#include "common/log.h"
#include "common/startup.h"
#include "screens/card_list.h"
#include "shell/colors.h"
#include "shell/contrast.h"
#include "shell/frame_pai.h"
#include "shell/message_dialog.h"
#include "shell/thread.h"

namespace quenbal::screens {

using namespace quenbal::shell;

namespace {

// Choices are written one at a time, each with the newest choice: two quick choices never leave
// the older one in the file.
std::mutex gGravacao;
// The background task reads this under gGravacao rather than taking the title as an argument, so a
// task that gets the lock after a newer choice writes that newer title.
QString gUltimaEscolha;

// The mark and the active row's border: the brand colour where it reads on the row, else gold.
QColor CorMarca() {
    const QColor marca = TFrmPai::BrandColorOn(QColor::fromRgba(palette::Button), kContrastMark);
    // BrandColorOn gives an invalid colour when the brand colour fails kContrastMark on the row's
    // colour; only then is palette::Brand used.
    return marca.isValid() ? marca : QColor::fromRgba(palette::Brand);
}

}  // namespace

TPainelImpressora::TPainelImpressora(QWidget* parent) : TLayout(parent) {
    setObjectName(QStringLiteral("lyImpressora"));
    txTitulo = NewText(this, QStringLiteral("Impressora"), 13, palette::TextMuted);
    txTitulo->setObjectName(QStringLiteral("txImpressoraTitulo"));
    txTitulo->setHorzAlign(Qt::AlignLeft);
    vsLinhas = new TVertScrollBox(this);
    vsLinhas->setObjectName(QStringLiteral("vsImpressoras"));
    vsLinhas->setAccessibleName(QStringLiteral("Impressora"));
}

// The titles come from each row's TagString, set in Carregar, so they match the rows on screen
// rather than the printer object's current list.
QStringList TPainelImpressora::Titulos() const {
    QStringList titulos;
    for (const TRectangle* linha : linhas_) {
        titulos.append(linha->TagString());
    }
    return titulos;
}

int TPainelImpressora::AlturaConteudo() const {
    // The gap after the last row is counted too: three rows give 24 + 3 × (40 + 6) = 162.
    return kTituloAltura + static_cast<int>(linhas_.size()) * (kLinhaAltura + kLinhaEspaco);
}

void TPainelImpressora::Carregar() {
    // Later: a row's own click may be what lists them again.
    for (TRectangle* linha : linhas_) {
        // Hidden now so the old rows disappear at once, while their deletion waits for the event
        // loop.
        linha->hide();
        linha->deleteLater();
    }
    linhas_.clear();
    // Reset before the early return, so that without a printer object no old index points into the
    // emptied list.
    marcada_ = -1;
    if (Dm == nullptr || !Dm->printer) {
        return;
    }
    QStringList titulos;
    for (const PrinterInfo& printer : Dm->printer->printers()) {
        titulos.append(printer.title);
    }
    // The PDF row is always the last one, and Escolher and the active-row choice treat the last
    // index as PDF: with two printers the rows are 0 and 1, and PDF is 2.
    titulos.append(QString::fromUtf8(kSalvarEmPdf));
    QWidget* anterior = nullptr;
    for (int i = 0; i < titulos.size(); ++i) {
        TRectangle* linha = NewPanel(vsLinhas->Content(), palette::Button, 10);
        linha->setObjectName(QStringLiteral("rcImpressora%1").arg(i));
        linha->setTagString(titulos[i]);
        linha->setStrokeThickness(2);
        linha->setKeyboardActivation(true, 10);
        // The index is captured by value. It stays correct because the list only changes through
        // Carregar, which builds new rows with new handlers.
        linha->setOnClick([this, i](TControl*) { Escolher(i); });
        auto* nome = new TFitText(linha);
        nome->setObjectName(QStringLiteral("txImpressoraNome"));
        nome->setText(titulos[i]);
        nome->setFontSize(15);
        nome->setFontColor(QColor::fromRgba(palette::Text));
        nome->setHorzAlign(Qt::AlignLeft);
        // The name and the mark let the pointer through, so a click anywhere on the row reaches
        // the row's own handler.
        nome->setAttribute(Qt::WA_TransparentForMouseEvents);
        TText* marca = NewText(linha, QStringLiteral("✓"), 18, palette::Brand, true);
        marca->setObjectName(QStringLiteral("txImpressoraMarca"));
        marca->setAttribute(Qt::WA_TransparentForMouseEvents);
        linha->show();
        if (anterior != nullptr) {
            QWidget::setTabOrder(anterior, linha);
        }
        anterior = linha;
        linhas_.append(linha);
    }
    // The active one: the PDF, the chosen printer, or the system's default while none was chosen.
    int ativa = -1;
    if (Dm->printer->savesPdf()) {
        ativa = static_cast<int>(linhas_.size()) - 1;
    } else if (Dm->printer->activeIndex() >= 0) {
        ativa = Dm->printer->activeIndex();
    } else {
        const QString padrao = Dm->printer->activePrinter().title;
        // A default title that is not in the list, or no default at all, gives -1 and no row is
        // marked.
        ativa = padrao.isEmpty() ? -1 : static_cast<int>(titulos.indexOf(padrao));
    }
    Marcar(ativa);
    Posicionar();
}

// Every row gets the colour. Only the stroke kind, the mark's visibility, the bold and the
// accessible name depend on being active, so -1 or any index outside the list clears all marks.
void TPainelImpressora::Marcar(int index) {
    marcada_ = index;
    const QColor cor = CorMarca();
    for (int i = 0; i < linhas_.size(); ++i) {
        TRectangle* linha = linhas_[i];
        const bool ativa = i == index;
        linha->setStroke(cor);
        linha->setStrokeKind(ativa ? TBrushKind::Solid : TBrushKind::None);
        linha->setAccessibleName(linha->TagString() + (ativa ? QStringLiteral(" (ativa)") : QString()));
        if (auto* marca = linha->findChild<TText*>(QStringLiteral("txImpressoraMarca"))) {
            marca->setFontColor(cor);
            marca->setVisible(ativa);
        }
        if (auto* nome = linha->findChild<TText*>(QStringLiteral("txImpressoraNome"))) {
            nome->setBold(ativa);
        }
    }
}

void TPainelImpressora::Escolher(int index) {
    if (Dm == nullptr || !Dm->printer || index < 0 || index >= linhas_.size()) {
        return;
    }
    const bool pdf = index == linhas_.size() - 1;
    if (pdf) {
        Dm->printer->chooseSavingPdf();
    } else {
        // The list may be older than the system's: the printer is found again by its title.
        if (!Dm->printer->choosePrinter(linhas_[index]->TagString())) {
            Carregar();
            return;
        }
    }
    Marcar(index);
    Salvar(linhas_[index]->TagString());
}

void TPainelImpressora::Salvar(const QString& titulo) {
    {
        std::lock_guard lock(gGravacao);
        // Stored under the lock before the task starts; a task already waiting on the lock then
        // writes this title.
        gUltimaEscolha = titulo;
    }
    // Shared by both callbacks: the first fills it with the reason the write failed, and the
    // second reads it afterwards on the interface thread.
    auto erro = std::make_shared<std::string>();
    // The panel may be destroyed before the task ends; the guard then reads null and OnNaoSalva is
    // not consulted.
    QPointer<TPainelImpressora> self(this);
    TMyThread::Anonymous(
        [erro] {
            std::lock_guard lock(gGravacao);
            try {
                // A false return and a std::exception both end up as text in erro.
                if (!SavePrinterChoice(ConfigurationFolder(), gUltimaEscolha.toStdString())) {
                    *erro = "Configuration.json is missing or is not a JSON object";
                }
            } catch (const std::exception& e) {
                *erro = e.what();
            }
        },
        [self, erro] {
            if (erro->empty()) {
                return;
            }
            // The choice still holds for this run.
            log::Warning("printer choice not saved: " + *erro);
            if (self && self->OnNaoSalva) {
                self->OnNaoSalva();
                return;
            }
            TMsg::New()
                ->setIconType(miWarning)
                ->setMessageText(QStringLiteral("A impressora escolhida vale até o programa ser fechado: não "
                                                "foi possível guardar a escolha "
                                                "neste computador."))
                ->setFocusOnClose(self)
                ->Show();
        });
}

void TPainelImpressora::resizeEvent(QResizeEvent* event) {
    TLayout::resizeEvent(event);
    Posicionar();
}

void TPainelImpressora::Posicionar() {
    // Rows stack from the scroll box's top, row i at y = i × 46, so the third row starts at 92.
    // The name spans x 14 to w − 40, and the mark sits 36 from the right edge.
    const int w = std::max(width(), 1);
    txTitulo->setGeometry(0, 0, w, kTituloAltura - 4);
    vsLinhas->setGeometry(0, kTituloAltura, w, std::max(height() - kTituloAltura, 0));
    int y = 0;
    for (TRectangle* linha : linhas_) {
        linha->setGeometry(0, y, w, kLinhaAltura);
        if (auto* nome = linha->findChild<TText*>(QStringLiteral("txImpressoraNome"))) {
            nome->setGeometry(14, 0, w - 14 - 40, kLinhaAltura);
        }
        if (auto* marca = linha->findChild<TText*>(QStringLiteral("txImpressoraMarca"))) {
            marca->setGeometry(w - 36, 0, 24, kLinhaAltura);
        }
        y += kLinhaAltura + kLinhaEspaco;
    }
    // Updated after the rows move, so the scroll range covers the last row.
    vsLinhas->UpdateContentSize();
}

}  // namespace quenbal::screens
