#include "shell/printer_service.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "tests/support/qt_app.h"
#include "tests/support/temp_dir.h"

namespace quenbal {
namespace {

class PrinterService : public ::testing::Test {
  protected:
    void SetUp() override { test::EnsureApplication(); }
    const QList<PrinterInfo> printers_{{"HP Laser", "hp", "hpcups", "usb"},
                                       {"Térmica", "termica", "escpos", "serial"},
                                       {"HP Laser", "hp2", "hpcups", "net"}};
};

TEST_F(PrinterService, ChoosingByTitleTakesTheFirstExactMatchOrKeepsTheDefault) {
    RecordingPrinterService service(printers_);
    EXPECT_EQ(service.activePrinter().device, "hp");  // the default before any choice
    EXPECT_TRUE(service.choosePrinter("Térmica"));
    EXPECT_EQ(service.activePrinter().device, "termica");
    EXPECT_TRUE(service.choosePrinter("HP Laser"));
    EXPECT_EQ(service.activePrinter().device, "hp");
    EXPECT_FALSE(service.choosePrinter("hp laser"));
    EXPECT_EQ(service.activePrinter().device, "hp");
    service.setActiveIndex(7);
    EXPECT_EQ(service.activeIndex(), 0);
}

TEST_F(PrinterService, RecordingPrinterKeepsAndWritesEachPage) {
    test::TempDir dir;
    RecordingPrinterService service(printers_, QString::fromStdString(dir.path().string()));
    service.setActiveIndex(1);
    ASSERT_TRUE(service.print("QuenBal - Pix instantâneo", [](QPainter& p, const QRect& page) {
        EXPECT_EQ(page.size(), QSize(595, 842));
        p.fillRect(QRect(10, 10, 20, 20), Qt::black);
    }));
    ASSERT_EQ(service.jobs().size(), 1);
    EXPECT_EQ(service.jobs()[0].printer, "Térmica");
    EXPECT_EQ(service.jobs()[0].page.pixelColor(15, 15), QColor(Qt::black));
    EXPECT_EQ(service.jobs()[0].page.pixelColor(100, 100), QColor(Qt::white));
    EXPECT_TRUE(QFile::exists(QDir(QString::fromStdString(dir.path().string())).filePath("job-1.png")));
}

TEST_F(PrinterService, EnvironmentSelectsTheRecordingPrinter) {
    test::TempDir dir;
    test::ScopedEnv env("QUENBAL_TEST_PRINTER_DIR", dir.path().string());
    const auto service = CreatePrinterService();
    ASSERT_EQ(service->printers().size(), 1);
    EXPECT_EQ(service->defaultPrinterTitle(), "Quenbal Test Printer");
}

}  // namespace
}  // namespace quenbal
