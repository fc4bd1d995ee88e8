// The PIX payment screen against the sandbox platform in-process, in the main window offscreen: a
// charge made on the charge screen is shown and checked until paid, closed with "Manter" or
// "Excluir", printed, shared; the paid view, its receipt and PDF; checks that survive outages and
// dialogs and stop when the screen is left; payment notifications checked with the platform.
#include "screens/frm_pix.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPropertyAnimation>
#include <QTest>
#include <QTimer>

#include "app/cobranca_pix.h"
#include "client/pix_params.h"
#include "common/json_helpers.h"
#include "common/open.h"
#include "common/text.h"
#include "screens/card_list.h"
#include "screens/frm_cobranca.h"
#include "screens/frm_login.h"
#include "screens/impressao_pagina.h"
#include "screens/notificacao.h"
#include "screens/painel_recebimentos.h"
#include "screens/sessao.h"
#include "shell/accessibility.h"
#include "shell/contrast.h"
#include "shell/edit.h"
#include "shell/frame_pai.h"
#include "shell/message_dialog.h"
#include "shell/route_controller.h"
#include "shell/toast_message.h"
#include "tests/screens/screens_fixture.h"
#include "tests/support/process.h"

namespace quenbal::screens::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kCobranca = "FINANCEIRO/COBRANCA";
constexpr const char* kPix = "FINANCEIRO/PIX";
constexpr const char* kMensagem = "APPLICATION/MESSAGE";

class Pix : public ScreensTest {
  protected:
    // Ana's charge of 12,50 made on the charge screen; the PIX screen in front with its QR code.
    TFrmPix& Cobrar(const char* valor = "12,50") { return Cobrar(Ana(), valor); }
    // The same from a charge screen already up.
    TFrmPix& Cobrar(TFrmCobranca& tela, const char* valor = "12,50") {
        tela.edtValor->setText(valor);
        tela.edtMensagem->setText("Pão de queijo");
        tela.rcBtnGerarClick();
        EXPECT_TRUE(WaitForRoute(kPix, 20000));
        TFrmPix* pix = Frame<TFrmPix>(kPix);
        EXPECT_NE(pix, nullptr);
        EXPECT_TRUE(WaitFor([pix] { return !pix->QrCode().isNull(); }));
        return *pix;
    }
    int Id(const TFrmPix& pix) const { return std::stoi(pix.PixIdpk()); }
    // Reads of the charge after the last clear.
    std::size_t Checks(const TFrmPix& pix) const {
        return Requests("GET", "/api/v1/FinanceiroMovimento/PixInstantaneo/" + pix.PixIdpk()).size();
    }
    bool Paid(TFrmPix& pix) {
        return WaitFor([&] { return pix.lyPgtoAprovado->isVisible() && Front() == kPix; }, 20000);
    }
    // The data module's printers replaced by the Qt service over an empty list: a machine without
    // any printer, whatever the test machine has.
    void SemImpressora() {
        dm_->printer = std::make_unique<QtPrinterService>(QList<PrinterInfo>{});
        printer_ = nullptr;
    }
    // The question that a print that came to nothing shows: what happened, and the PDF offered.
    shell::TFrmMessage* PerguntaPdf(const std::string& motivo) {
        if (!WaitForRoute(kMensagem)) {
            return nullptr;
        }
        shell::TFrmMessage* pergunta = Question();
        if (pergunta == nullptr) {
            return nullptr;
        }
        EXPECT_EQ(pergunta->txDialogText->Text().toStdString(), motivo + "\r\n\r\n" + kPerguntaPdf);
        EXPECT_EQ(pergunta->txDialogConfirm->Text(), "Fechar");
        EXPECT_EQ(pergunta->txDialogNegation->Text(), "Salvar em PDF");
        return pergunta;
    }
    // The PDF handed to the system's viewer: in the Documents folder under `nome`, a real PDF.
    std::string PdfAberto(const std::string& nome) {
        EXPECT_TRUE(WaitFor([this] { return !opened_.empty(); }, 20000));
        if (opened_.empty()) {
            return {};
        }
        const std::string pdf = opened_.back().toLocalFile().toStdString();
        EXPECT_EQ(pdf, (dir_ / "home" / "Documents" / nome).string());
        EXPECT_TRUE(ReadTextFile(pdf).starts_with("%PDF"));
        EXPECT_EQ(shell::TToastMessage::Text()->Text().toStdString(), "PDF salvo em Documentos: " + nome);
        return pdf;
    }
    static std::string TextoPdf(const std::string& pdf) {
        return ::quenbal::test::RunProcess({"pdftotext", pdf, "-"}, {}, 30).out;
    }
    static bool Poppler() {
        return ::quenbal::test::HaveProgram("pdftotext") && ::quenbal::test::HaveProgram("pdftoppm") &&
               ::quenbal::test::HaveProgram("pdfinfo");
    }
    static void AddFault(sandbox::FaultKind kind, const std::string& prefix, const std::string& method,
                         int count, int delayMs = 0) {
        sandbox::Fault fault;
        fault.pathPrefix = prefix;
        fault.method = method;
        fault.kind = kind;
        fault.count = count;
        fault.delayMs = delayMs;
        server().addFault(fault);
    }
};

TEST_F(Pix, APaymentSwitchesToThePaidViewWithThePayersDataAndTheChecksEnd) {
    TFrmPix& pix = Cobrar();
    EXPECT_EQ(pix.edtCobrancaValor->Text(), "12,50");
    Screenshot("pix_qrcode");
    json::Value payer = json::Value::Object();
    payer.add("fmp_pagador_nome", "Maria Souza").add("fmp_pagador_documento", "12345678000195");
    ASSERT_TRUE(server().pay(Id(pix), &payer));
    ASSERT_TRUE(Paid(pix));
    EXPECT_EQ(pix.txPagador->Text(), "Você recebeu um pagamento de Maria Souza.");
    EXPECT_EQ(pix.txValorRecebido->Text(), "R$ 12,50");
    EXPECT_EQ(pix.txComprovanteDescricao->Text(), "Pão de queijo");
    Screenshot("pix_pago");
    server().clearRequests();
    TimerMark(3 * TFrmPix::kIntervaloMs).Wait();
    EXPECT_EQ(Checks(pix), 0u);  // no check after the payment was shown

    pix.rcComprovanteClick();
    ASSERT_TRUE(WaitFor(
        [&] { return pix.rcImpressao->isVisible() && !::quenbal::test::Animating(pix.rcImpressao); }));
    Screenshot("pix_comprovante");
    pix.btnImprimirComprovanteClick();
    ASSERT_EQ(printer_->jobs().size(), 1);
    EXPECT_EQ(printer_->jobs().front().title, "Comprovante de pagamento PIX");
    EXPECT_EQ(shell::TToastMessage::Text()->Text(), "Impressão enviada para “Térmica”.");

    pix.btnVisualizarPDFClick();
    ASSERT_TRUE(WaitFor([this] { return !opened_.empty(); }, 20000));
    const std::string pdf = opened_.front().toLocalFile().toStdString();
    EXPECT_TRUE(ReadTextFile(pdf).starts_with("%PDF"));
    EXPECT_EQ(std::filesystem::path(pdf).filename(), "comprovante-" + pix.PixIdpk() + ".pdf");
    if (::quenbal::test::HaveProgram("pdftotext")) {
        const auto text = ::quenbal::test::RunProcess({"pdftotext", pdf, "-"}, {}, 30);
        EXPECT_NE(text.out.find("Maria Souza"), std::string::npos);
    }

    // Esc on the paid view continues back to the charge screen.
    PressKey(Qt::Key_Escape);
    EXPECT_TRUE(WaitForRoute(kCobranca));
}

TEST_F(Pix, ChecksNeverOverlapAndSurviveOutages) {
    TFrmPix& pix = Cobrar();
    // Quick answers: one check every 1.5 s, never a second timer's extra checks.
    server().clearRequests();
    TimerMark(6000).Wait();
    EXPECT_GE(Checks(pix), 2u);
    EXPECT_LE(Checks(pix), 4u);
    // Every check takes 2 s: one at a time, each 1.5 s after the last one's answer.
    server().clearRequests();
    AddFault(sandbox::FaultKind::Timeout, "/api/v1/FinanceiroMovimento/PixInstantaneo/", "GET", -1, 2000);
    TimerMark(6000).Wait();
    EXPECT_GE(Checks(pix), 1u);
    EXPECT_LE(Checks(pix), 3u);
    // Three checks that get no answer, then the payment: still seen.
    server().clearFaults();
    AddFault(sandbox::FaultKind::Close, "/api/v1/FinanceiroMovimento/PixInstantaneo/", "GET", 3);
    server().clearRequests();
    ASSERT_TRUE(WaitFor([&] { return Checks(pix) >= 3; }, 30000));
    ASSERT_TRUE(server().pay(Id(pix)));
    EXPECT_TRUE(Paid(pix));
}

// A text drawn whole inside its element, and the element inside `box`.
void ExpectInside(const shell::TText* text, const QWidget* box) {
    const std::string shown = text->Text().toStdString();
    if (text->WordWrap()) {
        EXPECT_LE(text->TextHeight(text->width()), text->height()) << shown;
        const QRect drawn = QFontMetrics(text->TextFont())
                                .boundingRect(QRect(0, 0, text->width(), 100000),
                                              Qt::TextWordWrap | text->HorzAlign(), text->Text());
        EXPECT_LE(drawn.width(), text->width()) << shown;
    } else {
        EXPECT_LE(QFontMetrics(text->TextFont()).horizontalAdvance(text->Text()), text->width()) << shown;
    }
    const QRect inBox(text->mapTo(box, QPoint(0, 0)), text->size());
    EXPECT_TRUE(box->rect().contains(inBox)) << shown;
}

// Checks that get no answer (dropped connections) show a line under the QR code in place of
// "Aguardando o pagamento...", gone at the first answer; a payment made during an outage is seen
// once the platform answers again.
TEST_F(Pix, WhileTheChecksGetNoAnswerALineSaysSoUntilTheFirstAnswer) {
    TFrmPix& pix = Cobrar();
    const auto semConexao = [&] { return pix.txSemConexao->isVisible() && !pix.txAguardando->isVisible(); };
    const auto aguardando = [&] { return !pix.txSemConexao->isVisible() && pix.txAguardando->isVisible(); };
    EXPECT_TRUE(aguardando());
    for (const bool pagar : {false, true}) {
        SCOPED_TRACE(pagar ? "paid during the outage" : "the platform comes back");
        AddFault(sandbox::FaultKind::Close, "/api/v1/FinanceiroMovimento/PixInstantaneo/", "GET", -1);
        ASSERT_TRUE(WaitFor(semConexao, 30000));
        EXPECT_EQ(pix.txSemConexao->Text(), "Sem conexão com a plataforma. Tentando novamente…");
        ExpectInside(pix.txSemConexao, pix.lyPix);
        EXPECT_GT(pix.txSemConexao->y(), pix.rcQrFundo->geometry().bottom());
        EXPECT_LT(pix.txSemConexao->geometry().bottom(), pix.rcValor->y());
        if (!pagar) {
            Screenshot("pix_sem_conexao");
            server().clearFaults();
            EXPECT_TRUE(WaitFor(aguardando, 30000));
            EXPECT_TRUE(pix.lyPix->isVisible());
            continue;
        }
        ASSERT_TRUE(server().pay(Id(pix)));
        TimerMark(TCobrancaPix::kIntervaloSemConexaoMs).Wait();
        EXPECT_TRUE(semConexao());  // nothing can be confirmed yet
        server().clearFaults();
        EXPECT_TRUE(Paid(pix));
    }
}

// A long payer's name and a long message on the paid view wrap or end in "…" inside their boxes,
// in a dark brand colour too; nothing overlaps the buttons.
TEST_F(Pix, ALongPayerNameAndMessageStayInsideTheirBoxes) {
    StopProgram();
    WriteLayout("#1A2B3C");
    StartDataModule();
    LoginPanel();
    TFrmCobranca& tela = Ana();
    const std::string mensagem =
        "Encomenda de aniversário: bolo de chocolate com morangos, vinte e cinco salgados sortidos, "
        "doces finos, refrigerantes e a entrega no salão de festas do condomínio às dezoito horas";
    tela.edtMensagem->setText(QString::fromStdString(mensagem));
    tela.edtValor->setText("189,90");
    tela.rcBtnGerarClick();
    ASSERT_TRUE(WaitForRoute(kPix, 20000));
    TFrmPix& pix = *Frame<TFrmPix>(kPix);
    const std::string nome =
        "Mariana Aparecida dos Santos Oliveira Pereira de Albuquerque Cavalcanti Rodrigues da Silva";
    ASSERT_EQ(QString::fromStdString(nome).size(), 90);
    json::Value payer = json::Value::Object();
    payer.add("fmp_pagador_nome", nome);
    ASSERT_TRUE(server().pay(Id(pix), &payer));
    ASSERT_TRUE(Paid(pix));
    RunQueuedSteps();
    Screenshot("pix_pago_nome_longo");

    const QString pagador = pix.txPagador->Text();
    EXPECT_TRUE(pagador.startsWith("Você recebeu um pagamento de Mariana Aparecida")) << pagador.toStdString();
    EXPECT_TRUE(pagador.endsWith(".")) << pagador.toStdString();
    EXPECT_TRUE(pagador.contains(QString::fromStdString(nome)) || pagador.endsWith(QStringLiteral("….")))
        << pagador.toStdString();
    const QString descricao = pix.txComprovanteDescricao->Text();
    EXPECT_TRUE(descricao == QString::fromStdString(mensagem) || descricao.endsWith(QChar(0x2026)))
        << descricao.toStdString();
    EXPECT_TRUE(descricao.startsWith("Encomenda de aniversário")) << descricao.toStdString();
    ExpectInside(pix.txPagador, pix.lyPgtoAprovado);
    ExpectInside(pix.txComprovanteDescricao, pix.rcDescricao);
    EXPECT_LT(pix.txPagador->geometry().bottom(), pix.rcDescricao->y());
    EXPECT_LT(pix.rcDescricao->geometry().bottom(), pix.rcComprovante->y());
    // The sentence keeps the whole name when the family leaves room, else at least its start.
    EXPECT_GE(pix.txPagador->height(), QFontMetrics(pix.txPagador->TextFont()).lineSpacing() * 2);
}

// Where nothing opens a PDF, the receipt's PDF is still saved, named by its charge, and the
// operator is told where it is (the place also on the clipboard).
TEST_F(Pix, WithoutAPdfViewerTheReceiptsPlaceIsSaid) {
    TFrmPix& pix = Cobrar();
    ASSERT_TRUE(server().pay(Id(pix)));
    ASSERT_TRUE(Paid(pix));
    pix.rcComprovanteClick();
    refuseOpening_ = true;
    pix.btnVisualizarPDFClick();
    ASSERT_TRUE(WaitForRoute(kMensagem, 20000));
    ASSERT_EQ(opened_.size(), 1u);  // tried once
    const std::string pdf = DocumentsFolder() + "comprovante-" + pix.PixIdpk() + ".pdf";
    EXPECT_TRUE(ReadTextFile(pdf).starts_with("%PDF"));
    const std::string texto = Message()->txMessageText->Text().toStdString();
    EXPECT_NE(texto.find("Não foi possível abrir o comprovante"), std::string::npos) << texto;
    EXPECT_NE(texto.find(pdf), std::string::npos) << texto;
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), pdf);
    Screenshot("pix_pdf_nao_aberto");
    Message()->rcMessageButtonClick();
    EXPECT_TRUE(WaitForRoute(kPix));
    EXPECT_EQ(opened_.size(), 1u);
}

TEST_F(Pix, KeepingTheChargeLeavesItOpenAndStopsTheChecks) {
    TFrmPix& pix = Cobrar();
    const int id = Id(pix);
    PressKey(Qt::Key_Escape);
    ASSERT_TRUE(WaitForRoute(kMensagem));
    ASSERT_NE(Question(), nullptr);
    EXPECT_EQ(
        Message()->txDialogText->Text(),
        "Atenção, a cobrança exibida ainda não foi recebida.\r\n\r\nO que deseja fazer com esta cobrança?");
    EXPECT_EQ(Message()->txDialogConfirm->Text(), "Manter");
    EXPECT_EQ(Message()->txDialogNegation->Text(), "Excluir");
    Message()->Rectangle3Click();  // "Manter"
    ASSERT_TRUE(WaitForRoute(kCobranca));
    server().clearRequests();
    TimerMark(3 * TFrmPix::kIntervaloMs).Wait();
    EXPECT_TRUE(Requests("GET", "/api/v1/FinanceiroMovimento/PixInstantaneo/").empty());
    EXPECT_TRUE(Requests("DELETE", "/api/v1/FinanceiroMovimento/Pix/").empty());
    const auto charge = server().charge(id);
    ASSERT_TRUE(charge);
    EXPECT_EQ(JsonGetString(&*charge, "fmp_status"), "Aguardando");
}

TEST_F(Pix, DeletingTheChargeCancelsItOrSaysWhyNot) {
    TFrmPix& pix = Cobrar();
    const int id = Id(pix);
    // Refused first: said, the QR view stays and the checks go on.
    AddFault(sandbox::FaultKind::ServerError, "/api/v1/FinanceiroMovimento/Pix/", "DELETE", 1);
    pix.Excluir();
    ASSERT_TRUE(WaitForRoute(kMensagem, 20000));
    EXPECT_EQ(Message()->txMessageText->Text(), "Erro interno do servidor.");
    Message()->rcMessageButtonClick();
    ASSERT_TRUE(WaitForRoute(kPix));
    EXPECT_TRUE(pix.lyPix->isVisible());
    server().clearRequests();
    ASSERT_TRUE(WaitFor([&] { return Checks(pix) >= 1; }));
    // Then confirmed: back to the charge screen, and the charge is gone from the platform.
    pix.Excluir();
    ASSERT_TRUE(WaitForRoute(kCobranca, 20000));
    EXPECT_EQ(Requests("DELETE", "/api/v1/FinanceiroMovimento/Pix/" + std::to_string(id)).size(), 1u);
    EXPECT_FALSE(server().charge(id));
}

TEST_F(Pix, PrintingAndSharing) {
    TFrmPix& pix = Cobrar();
    PressKey(Qt::Key_F2);
    ASSERT_EQ(printer_->jobs().size(), 1);
    EXPECT_EQ(printer_->jobs().front().title, "Fintech - Pix instantâneo");
    shell::TText* aviso = shell::TToastMessage::Text();
    EXPECT_EQ(aviso->Text(), "Impressão enviada para “Térmica”.");
    // The notice is whole in its balloon in each family a desktop may use.
    ASSERT_TRUE(WaitFor([aviso] {
        return aviso->isVisible() &&
               shell::TToastMessage::Animation()->state() == QAbstractAnimation::Stopped;
    }));
    for (const char* familia : {"Roboto", "DejaVu Sans", "Nimbus Sans"}) {
        QFont fonte = aviso->TextFont();
        fonte.setFamily(QString::fromUtf8(familia));
        const QRect precisa = QFontMetrics(fonte).boundingRect(
            QRect(0, 0, aviso->width(), 1000), Qt::TextWordWrap | Qt::AlignHCenter, aviso->Text());
        EXPECT_LE(precisa.height(), aviso->height()) << familia;
    }
    const std::string page = (dir_ / "impressora" / "job-1.png").string();
    if (::quenbal::test::HaveProgram("zbarimg")) {
        const auto read = ::quenbal::test::RunProcess({"zbarimg", "-q", "--raw", page}, {}, 30);
        EXPECT_EQ(Trim(read.out), pix.Hash());
    }
    QGuiApplication::clipboard()->clear();
    pix.Circle1Click();
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), pix.LinkCompartilhamento());
    EXPECT_TRUE(pix.LinkCompartilhamento().find("/cobranca/" + pix.PixIdpk()) != std::string::npos);
    EXPECT_EQ(shell::TToastMessage::Text()->Text(),
              "Link de compartilhamento copiado para a memória com sucesso!");
}

// Without any printer F2 prints nothing and says so (and on standard error); the keyboard reaches
// "Salvar em PDF", which saves the same sheet as a PDF named by the charge in the Documents folder, on
// A4, and opens it: its text holds the amount and its QR code reads back as the charge's key.
TEST_F(Pix, WithoutAPrinterTheQrSheetIsOfferedAsAPdf) {
    TFrmPix& pix = Cobrar();
    SemImpressora();
    CapturedLog log;
    PressKey(Qt::Key_F2);
    shell::TFrmMessage* pergunta =
        PerguntaPdf("Nada foi impresso: nenhuma impressora está disponível neste computador.");
    ASSERT_NE(pergunta, nullptr);
    EXPECT_TRUE(log.Contains("print job \"Fintech - Pix instantâneo\" not sent: no printer is available"));
    Screenshot("pix_sem_impressora");
    // Enter is the safe answer: the message closes and nothing is saved.
    PressKey(Qt::Key_Return);
    ASSERT_TRUE(WaitForRoute(kPix));
    EXPECT_TRUE(WaitFor([&] { return pix.rcBtnImprimir->hasFocus(); }));
    EXPECT_TRUE(opened_.empty());
    // Again, and Tab reaches "Salvar em PDF".
    PressKey(Qt::Key_F2);
    ASSERT_NE(PerguntaPdf("Nada foi impresso: nenhuma impressora está disponível neste computador."),
              nullptr);
    PressKey(Qt::Key_Tab);
    ASSERT_TRUE(WaitFor([this] { return Message() && Message()->Rectangle6->hasFocus(); }));
    PressKey(Qt::Key_Return);
    const std::string pdf = PdfAberto("QRCode-PIX-" + pix.PixIdpk() + ".pdf");
    ASSERT_FALSE(pdf.empty());
    if (!Poppler() || !::quenbal::test::HaveProgram("zbarimg")) {
        GTEST_SKIP() << "poppler-utils or zbar-tools is not installed: the PDF cannot be read back";
    }
    EXPECT_NE(TextoPdf(pdf).find("R$ 12,50"), std::string::npos);
    EXPECT_NE(::quenbal::test::RunProcess({"pdfinfo", pdf}, {}, 30).out.find("(A4)"), std::string::npos);
    // The page as the viewer shows it, kept with the screenshots.
    const std::string png = std::string(QUENBAL_SCREENSHOT_DIR) + "/pix_folha_pdf";
    ASSERT_EQ(::quenbal::test::RunProcess({"pdftoppm", "-r", "150", "-png", "-singlefile", pdf, png}, {}, 60)
                  .exitCode,
              0);
    const auto read = ::quenbal::test::RunProcess({"zbarimg", "-q", "--raw", png + ".png"}, {}, 30);
    EXPECT_EQ(Trim(read.out), pix.Hash());
}

// The receipt the same way, for each reason a print comes to nothing (the recording printer refusing
// the job, the chosen printer taken away, no printer at all): the message names the printer, and
// "Salvar em PDF" saves the receipt with the payer and the amount.
TEST_F(Pix, AReceiptThatCannotBePrintedIsSaidAndOfferedAsAPdf) {
    TFrmPix& pix = Cobrar();
    json::Value payer = json::Value::Object();
    payer.add("fmp_pagador_nome", "Maria Souza").add("fmp_pagador_documento", "12345678000195");
    ASSERT_TRUE(server().pay(Id(pix), &payer));
    ASSERT_TRUE(Paid(pix));
    pix.rcComprovanteClick();
    struct Caso {
        std::function<void()> preparar;
        std::string motivo;
    };
    const Caso casos[] = {
        {[this] { printer_->setRefusing(true); },
         "Nada foi impresso: a impressora “Térmica” não aceitou a impressão. Verifique se ela está ligada e "
         "com papel."},
        {[this] { printer_->removePrinter("termica"); },
         "Nada foi impresso: a impressora “Térmica” não está mais instalada neste computador."},
        {[this] { SemImpressora(); },
         "Nada foi impresso: nenhuma impressora está disponível neste computador."},
    };
    const std::string nome = "Comprovante-PIX-" + pix.PixIdpk() + ".pdf";
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.motivo);
        caso.preparar();
        opened_.clear();
        pix.btnImprimirComprovanteClick();
        shell::TFrmMessage* pergunta = PerguntaPdf(caso.motivo);
        ASSERT_NE(pergunta, nullptr);
        pergunta->Rectangle6Click();  // "Salvar em PDF"
        const std::string pdf = PdfAberto(nome);
        ASSERT_FALSE(pdf.empty());
        ASSERT_TRUE(WaitForRoute(kPix));
        if (Poppler()) {
            const std::string texto = TextoPdf(pdf);
            EXPECT_NE(texto.find("Maria Souza"), std::string::npos) << texto;
            EXPECT_NE(texto.find("R$ 12,50"), std::string::npos) << texto;
        }
    }
    // The receipt holds the payer's data: only its owner reads it.
    EXPECT_EQ(fs::status(dir_ / "home" / "Documents" / nome).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

// With "Salvar em PDF" chosen every print goes straight to a PDF, without a question.
TEST_F(Pix, WithThePdfChosenThePrintIsAPdf) {
    TFrmPix& pix = Cobrar();
    ASSERT_TRUE(Dm->printer->choosePrinter(kSalvarEmPdf));
    PressKey(Qt::Key_F2);
    const std::string pdf = PdfAberto("QRCode-PIX-" + pix.PixIdpk() + ".pdf");
    EXPECT_FALSE(pdf.empty());
    EXPECT_TRUE(printer_->jobs().empty());
    EXPECT_EQ(Front(), kPix);
}

// The QR image downloaded on a task while the checks already run (a charge without a copy-and-paste
// text to draw): a 20 ms heartbeat never sees a gap over 100 ms while the image and the checks each
// take 3 s.
TEST_F(Pix, TheInterfaceNeverStallsWhileTheImageAndTheChecksAreSlow) {
    TFrmCobranca& tela = Ana();
    tela.edtValor->setText("3,00");
    tela.rcBtnGerarClick();
    ASSERT_TRUE(WaitForRoute(kPix, 20000));
    TFrmPix* pix = Frame<TFrmPix>(kPix);
    ASSERT_NE(pix, nullptr);
    json::Value params = json::Value::Object();
    params.add("tipo", "NOVA_COBRANCA")
        .add("fmp_valor", 3.0)
        .add("fmp_idpk", pix->PixIdpk())
        .add("fmp_link_qrcode", server().baseUrl() + "/qrcode/" + pix->PixIdpk() + ".png");
    AddFault(sandbox::FaultKind::Timeout, "/qrcode/", "GET", 1, 3000);
    AddFault(sandbox::FaultKind::Timeout, "/api/v1/FinanceiroMovimento/PixInstantaneo/", "GET", 2, 3000);
    ::quenbal::test::Heartbeat heartbeat;
    server().clearRequests();
    auto route = shell::TRouteParams::New();
    route->SetObj(params);
    window_->route->Open(kPix, route);  // the screen in front takes the new parameters
    const bool shown = WaitFor([&] { return !pix->QrCode().isNull(); }, 20000);
    TimerMark(4000).Wait();
    heartbeat.Stop();
    ASSERT_TRUE(shown);
    EXPECT_GE(Checks(*pix), 1u);
    EXPECT_LE(heartbeat.Longest(), 100)
        << "the interface thread stalled for " << heartbeat.Longest() << " ms";
}

TEST_F(Pix, ANotificationOpensThePaidViewOnlyWhenThePlatformSaysItIsPaid) {
    TFrmCobranca& tela = Ana();
    tela.edtValor->setText("9,90");
    tela.rcBtnGerarClick();
    ASSERT_TRUE(WaitForRoute(kPix, 20000));
    TFrmPix* pix = Frame<TFrmPix>(kPix);
    const std::string id = pix->PixIdpk();
    pix->btnFecharClick();
    ASSERT_NE(Question(), nullptr);
    Message()->Rectangle3Click();
    ASSERT_TRUE(WaitForRoute(kCobranca)) << Front();

    const auto notificacao = [&](const std::string& tipo, const std::string& dados) {
        json::Value objeto = json::Value::Object();
        objeto.add("tipo", tipo).add("pix", dados);
        return objeto;
    };
    const std::string dados =
        R"({"fmp_idpk":")" + id +
        R"(","fmp_descricao":"","fmp_cobranca_valor_recebido":12.5,"fmp_pagador_nome":"Maria"})";
    // Unchecked data never shows a payment: not paid yet, a wrong kind, not JSON, not an object.
    const std::vector<json::Value> ignoradas = {
        notificacao("PAGAMENTO", dados), notificacao("pagamento", dados), notificacao("PAGAMENTO", "x"),
        notificacao("PAGAMENTO", "[1]")};
    for (const json::Value& objeto : ignoradas) {
        PushNotificationTratamento(&objeto, false);
        ASSERT_TRUE(WaitFor([] { return !Overlay(); }));
        RunQueuedSteps();
        EXPECT_EQ(Front(), kCobranca) << json::WriteCompact(objeto);
    }
    json::Value payer = json::Value::Object();
    payer.add("fmp_pagador_nome", "Maria");
    ASSERT_TRUE(server().pay(std::stoi(id), &payer));
    const json::Value paga = notificacao("PAGAMENTO", dados);
    PushNotificationTratamento(&paga, false);
    ASSERT_TRUE(WaitForRoute(kPix, 20000));
    TFrmPix* pago = Frame<TFrmPix>(kPix);
    ASSERT_NE(pago, nullptr);
    ASSERT_TRUE(pago->lyPgtoAprovado->isVisible());
    EXPECT_FALSE(pago->rcDescricao->isVisible());
    EXPECT_EQ(pago->txValorRecebido->Text(), "R$ 9,90");  // the platform's amount, not the notification's
    EXPECT_EQ(pago->PixIdpk(), id);
}

// The notification handler reads the session where the session keeps its user. After a logout
// (which leaves the company cursor where it was) a notification is ignored at once. A program the
// notification started looks at the session only after its 3 s wait, so a login that finishes
// within that time sees its paid charge.
TEST_F(Pix, ANotificationLooksForASignedInUserAndWaitsForOneWhenItStartedTheProgram) {
    TFrmCobranca& tela = Ana();
    const auto registro = talvenor::api::TFinanceiroMovimentoPix::New();
    registro->setFinanceiroContaIdpk2("101")->setValor(4.75)->setDescricao("Café");
    const auto criada =
        Dm->api->FinanceiroMovimento().Pix().Post(talvenor::api::TFinanceiroMovimentoPixInstantaneoPost::New()
                                                      ->setEmpresaIdpk("1")
                                                      ->addFinanceiroMovimentoPix(registro));
    ASSERT_TRUE(criada && !criada->Obj().Registros.empty());
    const std::string id = std::to_string(criada->Obj().Registros.front().Fmp_idpk);
    ASSERT_TRUE(server().pay(std::stoi(id)));
    json::Value paga = json::Value::Object();
    paga.add("tipo", "PAGAMENTO").add("pix", R"({"fmp_idpk":")" + id + R"("})");

    tela.Deslogar();
    ASSERT_TRUE(WaitForRoute("LOGIN/ABERTURA", 20000));
    ASSERT_TRUE(WaitFor([] { return !Overlay(); }));
    server().clearRequests();
    PushNotificationTratamento(&paga, false);
    EXPECT_FALSE(Overlay()) << "nobody is signed in";
    ASSERT_TRUE(RunQueuedSteps());
    EXPECT_TRUE(Requests("GET", "/api/v1/FinanceiroMovimento/PixInstantaneo").empty());
    EXPECT_EQ(Front(), "LOGIN/ABERTURA");

    // Started by the notification: the user is signed in a moment later, within the wait.
    QElapsedTimer desde;
    desde.start();
    PushNotificationTratamento(&paga, true);
    EXPECT_TRUE(Overlay());
    const auto login =
        Dm->api->Login().Logar(talvenor::api::TLogarParams::New()->setEmail(kAna)->setSenha(kSenha));
    ASSERT_TRUE(login && login->Obj().Status == "sucesso");
    SalvarLogin(*Dm, login->Obj(), kSenha, false);
    ASSERT_TRUE(WaitForRoute(kPix, 20000));
    EXPECT_GE(desde.elapsed(), 3000);
    TFrmPix* pix = Frame<TFrmPix>(kPix);
    ASSERT_NE(pix, nullptr);
    EXPECT_TRUE(pix->lyPgtoAprovado->isVisible());
    EXPECT_EQ(pix->txValorRecebido->Text(), "R$ 4,75");
}

// What a cashier reads from a step away, in the design gold and in a dark navy brand: on the login,
// charge, PIX and paid views, every text and mark painted in the brand colour, and every caption on
// a brand-filled button, as painted (opacity included) against what lies behind it, reaches 4.5:1
// (texts) or 3:1 (lines and arcs); and every element the keyboard or the mouse can act on has a
// name for assistive technology.
class Legibility : public Pix {
  protected:
    // The colour painted for `color` at the element's opacity over `under`.
    static QColor Painted(const QColor& color, qreal opacity, const QColor& under) {
        const auto mix = [opacity](float a, float b) {
            return static_cast<float>(a * opacity + b * (1 - opacity));
        };
        return QColor::fromRgbF(mix(color.redF(), under.redF()), mix(color.greenF(), under.greenF()),
                                mix(color.blueF(), under.blueF()));
    }
    static bool Shown(const QWidget* widget) {
        return widget->isVisible() && widget->width() > 0 && widget->height() > 0;
    }
    // The brand-painted texts and marks of the view in front that read too faintly, one line each.
    std::vector<std::string> Faint(QWidget* view) {
        std::vector<std::string> faint;
        const auto check = [&faint](const QWidget* element, const QString& what, const QColor& color,
                                    qreal opacity, double minimum) {
            const QColor under = shell::FillBehind(element);
            const double ratio = shell::ContrastRatio(Painted(color, opacity, under), under);
            if (ratio < minimum) {
                faint.push_back(element->objectName().toStdString() + " '" + what.toStdString() + "' " +
                                color.name().toStdString() + " on " + under.name().toStdString() + ": " +
                                std::to_string(ratio));
            }
        };
        for (shell::TControl* element : view->findChildren<shell::TControl*>()) {
            if (!Shown(element) || !element->isEnabled()) {
                continue;  // a disabled button may fade: nothing can be done with it
            }
            const bool brand = element->Tag() == shell::kBrandTag;
            if (auto* text = qobject_cast<shell::TText*>(element);
                text != nullptr && !text->Text().trimmed().isEmpty()) {
                const auto* box = qobject_cast<const shell::TShape*>(text->parentWidget());
                const bool caption = box != nullptr && box->Tag() == shell::kBrandTag;
                if (brand || caption) {
                    check(text, text->Text(), text->FontColor(), text->AbsoluteOpacity(),
                          shell::kContrastText);
                }
            } else if (auto* shape = qobject_cast<shell::TShape*>(element); shape != nullptr && brand) {
                if (qobject_cast<shell::TLine*>(shape) != nullptr ||
                    qobject_cast<shell::TArc*>(shape) != nullptr) {
                    check(shape, "mark", shape->Stroke(), shape->AbsoluteOpacity(), shell::kContrastMark);
                } else if (shape->property(shell::kBrandMarkProperty).toBool()) {
                    check(shape, "mark", shape->Fill(), shape->AbsoluteOpacity(), shell::kContrastMark);
                }
            }
        }
        return faint;
    }
    void Check(const char* view) {
        SCOPED_TRACE(view);
        RunQueuedSteps();
        EXPECT_EQ(Faint(window_.get()), std::vector<std::string>{});
        const QStringList unnamed = shell::UnnamedActionables(window_.get());
        EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(", ").toStdString();
        Screenshot(std::string(view) + "_" + brand_);
    }
    std::string brand_;
};

TEST_F(Legibility, EveryViewReadsInTheDesignGoldAndInANavyBrandAndNamesWhatCanBeActedOn) {
    for (const char* brand : {"FED700", "1A2B3C"}) {
        SCOPED_TRACE(brand);
        brand_ = brand;
        StopProgram();
        WriteLayout(std::string("#") + brand);
        StartDataModule();
        LoginPanel();
        Check("login");
        ASSERT_EQ(Front(), "LOGIN/ABERTURA");
        TFrmCobranca& tela = Ana();
        Check("cobranca");
        tela.lyEmpresaAberta->setFocus(Qt::TabFocusReason);  // a round button with its focus ring
        Check("cobranca_foco");
        TFrmPix& pix = Cobrar(tela);
        Check("pix");
        ASSERT_TRUE(server().pay(Id(pix)));
        ASSERT_TRUE(Paid(pix));
        Check("pago");
    }
}

// The screens an operator reaches from the charge screen, each brought in front as the operator
// brings it: every element the keyboard or the mouse can act on there has a name for assistive
// technology.
TEST_F(Pix, EveryOtherOperatorScreenNamesWhatCanBeActedOn) {
    json::Value atualizacao = json::Value::Object();
    atualizacao.add("obrigatoria", "N")
        .add("data_disponivel", "")
        .add("atualizar_skia", "N")
        .add("url", server().baseUrl() + "/updates/quenbal");
    const auto settled = [](QWidget* panel) {
        return !Overlay() && !::quenbal::test::Animating(panel) && panel->isVisible();
    };
    // The selection panel up and still with its cards.
    const auto listando = [&](TFrmCobranca& tela) {
        return settled(tela.lySelecaoGenerica) &&
               !tela.vsGenerica->Content()->findChildren<TFrmCardItemDetail*>().empty();
    };
    struct Tela {
        const char* nome;
        std::function<bool()> abrir;  // signs in and brings the screen in front; false when it did not
    };
    const std::vector<Tela> telas{
        {"recebimentos",
         [&] {
             TFrmCobranca& tela = Ana();
             tela.lyMenRecebimentos->Click();
             return WaitFor([&] {
                 return settled(tela.lyRecebimentos) && !tela.lyRecebimentos->Carregando() &&
                        !tela.lyRecebimentos->vsCobranca->Content()
                             ->findChildren<TFrmCardItemCobranca*>()
                             .empty();
             });
         }},
        {"selecao",
         [&] {
             TFrmCobranca& tela = LogIn(kCarlos);  // three companies to choose from at once
             return WaitFor([&] { return tela.ModoSelecao() == "LISTANDO_EMPRESAS" && listando(tela); });
         }},
        {"selecao_contas",
         [&] {
             TFrmCobranca& tela = LogIn(kCarlos);
             if (!WaitFor([&] { return tela.ModoSelecao() == "LISTANDO_EMPRESAS" && listando(tela); })) {
                 return false;
             }
             tela.listGenerica()->Select(
                 tela.vsGenerica->Content()->findChildren<TFrmCardItemDetail*>().front());
             tela.SelecaoGenericaConfirmar();
             return WaitFor(
                 [&] { return tela.ModoSelecao() == "LISTANDO_FINANCEIRO_CONTA" && listando(tela); });
         }},
        {"selecao_usuarios",
         [&] {
             TFrmCobranca& tela = Ana();
             tela.lyMenRecebimentos->Click();
             if (!WaitFor(
                     [&] { return settled(tela.lyRecebimentos) && !tela.lyRecebimentos->Carregando(); })) {
                 return false;
             }
             tela.lyRecebimentos->rcUsuarios->Click();
             return WaitFor([&] { return tela.ModoSelecao() == "LISTANDO_USUARIOS" && listando(tela); });
         }},
        {"perfil",
         [&] {
             TFrmCobranca& tela = Ana();
             tela.Perfil(true);
             return WaitFor([&] { return settled(tela.lyPerfil) && tela.lyPerfil->y() == 0; });
         }},
        {"browser",
         [&] {
             Ana();
             window_->route->Open(
                 "APPLICATION/BROWSER",
                 shell::TRouteParams::New()->AddPair("url", std::string("https://app.quenbal.example")),
                 shell::etBottomToTop);
             return WaitForRoute("APPLICATION/BROWSER");
         }},
        {"atualizacao",
         [&] {
             Ana();
             window_->route->Open("ABERTURA/ATUALIZACAO",
                                  shell::TRouteParams::New()
                                      ->AddPair("object", &atualizacao)
                                      ->AddPair("atualizarAutomaticamente", false),
                                  shell::etBottomToTop);
             return WaitForRoute("ABERTURA/ATUALIZACAO");
         }},
    };
    for (const Tela& caso : telas) {
        SCOPED_TRACE(caso.nome);
        StopProgram();
        StartDataModule();
        ASSERT_TRUE(caso.abrir());
        RunQueuedSteps();
        const QStringList unnamed = shell::UnnamedActionables(window_.get());
        EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(", ").toStdString();
        Screenshot(std::string("nomes_") + caso.nome);
    }
}

}  // namespace
}  // namespace quenbal::screens::test
