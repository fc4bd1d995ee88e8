/*
 * Tests the printer services: choosing a printer by title or index, the recording service that
 * keeps each page as an image and a file, the environment switch behind CreatePrinterService, the
 * outcome text and log line of every print, the save-as-PDF choice, and rendering one page to PDF.
 * Printing takes a callback that receives a QPainter and the page rectangle. The tests draw
 * through it and inspect what the service kept. The fixture's list has two printers with the same
 * title, so first-match rules become visible.
 */
#include "shell/printer_service.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "common/log.h"
#include "shell/print_report.h"
#include "tests/support/process.h"
#include "tests/support/qt_app.h"
#include "tests/support/temp_dir.h"

namespace quenbal {
namespace {

class PrinterService : public ::testing::Test {
  protected:
    void SetUp() override { test::EnsureApplication(); }
    // Two entries share the title "HP Laser" with different devices, so a choice by title shows
    // which one wins. "Térmica", at index 1, is the non-default pick.
    const QList<PrinterInfo> printers_{{"HP Laser", "hp", "hpcups", "usb"},
                                       {"Térmica", "termica", "escpos", "serial"},
                                       {"HP Laser", "hp2", "hpcups", "net"}};
};

TEST_F(PrinterService, ChoosingByTitleTakesTheFirstExactMatchOrKeepsTheDefault) {
    RecordingPrinterService service(printers_);
    // Index 0 is active until something is chosen.
    EXPECT_EQ(service.activePrinter().device, "hp");  // the default before any choice
    EXPECT_TRUE(service.choosePrinter("Térmica"));
    EXPECT_EQ(service.activePrinter().device, "termica");
    EXPECT_TRUE(service.choosePrinter("HP Laser"));
    EXPECT_EQ(service.activePrinter().device, "hp");
    // Titles compare case-sensitively: "hp laser" fails, and the active printer stays as it was.
    EXPECT_FALSE(service.choosePrinter("hp laser"));
    EXPECT_EQ(service.activePrinter().device, "hp");
    // There are only three printers, so index 7 is not taken and activeIndex remains 0.
    service.setActiveIndex(7);
    EXPECT_EQ(service.activeIndex(), 0);
}

TEST_F(PrinterService, RecordingPrinterKeepsAndWritesEachPage) {
    test::TempDir dir;
    RecordingPrinterService service(printers_, QString::fromStdString(dir.path().string()));
    service.setActiveIndex(1);
    ASSERT_TRUE(service
                    .print("QuenBal - Pix instantâneo",
                           [](QPainter& p, const QRect& page) {
                               // The recording service hands the callback a 595 by 842 page, the
                               // A4 size in points.
                               EXPECT_EQ(page.size(), QSize(595, 842));
                               p.fillRect(QRect(10, 10, 20, 20), Qt::black);
                           })
                    .sent());
    ASSERT_EQ(service.jobs().size(), 1);
    EXPECT_EQ(service.jobs()[0].printer, "Térmica");
    EXPECT_EQ(service.jobs()[0].page.pixelColor(15, 15), QColor(Qt::black));
    // The square is black and everything else is white, so each page starts filled with white.
    EXPECT_EQ(service.jobs()[0].page.pixelColor(100, 100), QColor(Qt::white));
    // Each job is also saved in the folder as job-N.png, counted from 1.
    EXPECT_TRUE(QFile::exists(QDir(QString::fromStdString(dir.path().string())).filePath("job-1.png")));
}

TEST_F(PrinterService, EnvironmentSelectsTheRecordingPrinter) {
    test::TempDir dir;
    // With this variable naming a folder, the factory returns a single test printer instead of the
    // system's printers.
    test::ScopedEnv env("QUENBAL_TEST_PRINTER_DIR", dir.path().string());
    const auto service = CreatePrinterService();
    ASSERT_EQ(service->printers().size(), 1);
    EXPECT_EQ(service->defaultPrinterTitle(), "Quenbal Test Printer");
}

// Every job says what became of it, naming the printer meant, on the screen and (when nothing was
// printed) on standard error.
TEST_F(PrinterService, EveryJobSaysWhatBecameOfIt) {
    struct Case {
        const char* name;
        std::function<std::unique_ptr<IPrinterService>()> make;
        PrintStatus status;
        QString printer;
        QString text;
        std::string logLine;  // empty: nothing is written
    };
    // Returns a factory, so every case builds a fresh recording service with "Térmica" chosen and
    // then applies its own change; no case sees another's state.
    const auto recording = [this](const std::function<void(RecordingPrinterService&)>& change) {
        return [this, change] {
            auto service = std::make_unique<RecordingPrinterService>(printers_);
            service->choosePrinter("Térmica");
            change(*service);
            return std::unique_ptr<IPrinterService>(std::move(service));
        };
    };
    const Case cases[] = {
        {"sent", recording([](RecordingPrinterService&) {}), PrintStatus::Sent, "Térmica",
         "Impressão enviada para “Térmica”.", ""},
        {"no printer",
         [] { return std::unique_ptr<IPrinterService>(new QtPrinterService(QList<PrinterInfo>{})); },
         PrintStatus::NoPrinter, "",
         "Nada foi impresso: nenhuma impressora está disponível neste computador.",
         "print job \"Sheet\" not sent: no printer is available"},
        {"chosen printer gone", recording([](RecordingPrinterService& s) { s.removePrinter("termica"); }),
         PrintStatus::PrinterGone, "Térmica",
         "Nada foi impresso: a impressora “Térmica” não está mais instalada neste computador.",
         "print job \"Sheet\" not sent: the printer \"Térmica\" is no longer installed"},
        {"refused", recording([](RecordingPrinterService& s) { s.setRefusing(true); }), PrintStatus::Refused,
         "Térmica",
         "Nada foi impresso: a impressora “Térmica” não aceitou a impressão. Verifique se ela está ligada "
         "e com papel.",
         "print job \"Sheet\" not sent: the printer \"Térmica\" refused the job"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> lines;
        log::SetSinkForTesting([&lines](log::Level, const std::string& line) { lines.push_back(line); });
        const auto service = c.make();
        const PrintOutcome outcome = service->print("Sheet", [](QPainter&, const QRect&) {});
        EXPECT_EQ(outcome.status, c.status);
        EXPECT_EQ(outcome.printer, c.printer);
        EXPECT_EQ(PrintOutcomeText(outcome), c.text);
        // LogPrintOutcome returns whether the job was sent and writes a line only when it was not,
        // which is why the sent case expects no lines.
        EXPECT_EQ(LogPrintOutcome("Sheet", outcome), outcome.sent());
        // The sink is reset before the assertions below, which may return early, so it never
        // outlives lines.
        log::SetSinkForTesting(nullptr);
        if (c.logLine.empty()) {
            EXPECT_TRUE(lines.empty());
        } else {
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_NE(lines[0].find(c.logLine), std::string::npos) << lines[0];
        }
    }
}

// "Salvar em PDF" is a choice beside the printers: a printer chosen afterwards leaves it, and a
// printer that really has that title is taken as the printer.
TEST_F(PrinterService, SavingAsPdfIsAChoiceBesideThePrinters) {
    RecordingPrinterService service(printers_);
    EXPECT_FALSE(service.savesPdf());
    // The PDF title is accepted even though no printer has it, and it switches to saving PDF
    // without changing the index.
    EXPECT_TRUE(service.choosePrinter(kSalvarEmPdf));
    EXPECT_TRUE(service.savesPdf());
    // Choosing a printer by index leaves PDF mode.
    service.setActiveIndex(1);
    EXPECT_FALSE(service.savesPdf());
    EXPECT_EQ(service.activePrinter().title, "Térmica");

    // When a real printer carries that title, choosing it selects that printer at index 0 and PDF
    // mode stays off.
    RecordingPrinterService named({{kSalvarEmPdf, "pdf-queue", "cups-pdf", "file"}});
    EXPECT_TRUE(named.choosePrinter(kSalvarEmPdf));
    EXPECT_FALSE(named.savesPdf());
    EXPECT_EQ(named.activeIndex(), 0);
}

// The PDF of a page is drawn by the same painter in points, on the paper asked for, and its text is
// real text.
TEST_F(PrinterService, PdfPageHasThePaperAndTheText) {
    QSize seen;
    const QByteArray pdf =
        PdfPage("Comprovante", QPageSize(QPageSize::A5), [&seen](QPainter& painter, const QRect& page) {
            seen = page.size();
            QFont font(QStringLiteral("DejaVu Sans"));
            font.setPixelSize(20);  // points, under the painter's scale
            painter.setFont(font);
            painter.drawText(page, Qt::AlignCenter, QStringLiteral("Valor R$ 12,50"));
        });
    ASSERT_TRUE(pdf.startsWith("%PDF"));
    // A5 is 420 by 595 points; the margins keep 14 on each side.
    EXPECT_EQ(seen, QSize(420 - 28, 595 - 28));
    // Reading the text back needs the external pdftotext and pdfinfo tools. Without them the test
    // is skipped, but only after the header and size checks have run.
    if (!test::HaveProgram("pdftotext") || !test::HaveProgram("pdfinfo")) {
        GTEST_SKIP() << "poppler-utils is not installed: the PDF's text cannot be read back";
    }
    test::TempDir dir;
    const std::string file = (dir.path() / "page.pdf").string();
    QFile out(QString::fromStdString(file));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(pdf);
    out.close();
    // The "-" argument makes pdftotext write to standard output, which is captured in out.
    const std::string text = test::RunProcess({"pdftotext", file, "-"}, {}, 30).out;
    EXPECT_NE(text.find("Valor R$ 12,50"), std::string::npos) << text;
    const std::string info = test::RunProcess({"pdfinfo", file}, {}, 30).out;
    EXPECT_NE(info.find("420 x 595 pts (A5)"), std::string::npos) << info;
}

}  // namespace
}  // namespace quenbal
