#include "shell/printer_service.h"

#include <QDir>
#include <QFile>
#include <QPageLayout>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTextStream>
#include <vector>

#include "common/startup.h"

namespace quenbal {

namespace {

PrinterInfo FromQt(const QPrinterInfo& info) {
    // CUPS has no separate driver or port; the make and model and the queue name stand in.
    return {info.description().isEmpty() ? info.printerName() : info.description(), info.printerName(),
            info.makeAndModel(), info.printerName()};
}

// A4 at 72 points per inch.
constexpr QSize kA4Points(595, 842);

}  // namespace

PrinterInfo IPrinterService::activePrinter() const {
    const QList<PrinterInfo> all = printers();
    const int index = activeIndex();
    if (index >= 0 && index < all.size()) {
        return all[index];
    }
    for (const PrinterInfo& p : all) {
        if (p.title == defaultPrinterTitle()) {
            return p;
        }
    }
    return {};
}

bool IPrinterService::choosePrinter(const QString& title) {
    std::vector<std::string> titles;
    for (const PrinterInfo& p : printers()) {
        titles.push_back(p.title.toStdString());
    }
    const int index = FindPrinterByTitle(titles, title.toStdString());
    if (index >= 0) {
        setActiveIndex(index);
    }
    return index >= 0;
}

QList<PrinterInfo> QtPrinterService::printers() const {
    QList<PrinterInfo> out;
    for (const QPrinterInfo& info : QPrinterInfo::availablePrinters()) {
        out.append(FromQt(info));
    }
    return out;
}

QString QtPrinterService::defaultPrinterTitle() const {
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    return info.isNull() ? QString() : FromQt(info).title;
}

void QtPrinterService::setActiveIndex(int index) {
    if (index >= -1 && index < printers().size()) {
        active_ = index;
    }
}

bool QtPrinterService::print(const QString& jobTitle, const PagePainter& paint) {
    const PrinterInfo target = activePrinter();
    if (target.device.isEmpty()) {
        return false;
    }
    QPrinter printer(QPrinterInfo::printerInfo(target.device), QPrinter::HighResolution);
    printer.setDocName(jobTitle);
    printer.setFullPage(false);
    QPainter painter;
    if (!painter.begin(&printer)) {
        return false;
    }
    // Draw in points whatever the printer's resolution.
    const qreal scale = printer.resolution() / 72.0;
    painter.scale(scale, scale);
    const QRectF pageRect = printer.pageRect(QPrinter::Point);
    paint(painter, QRect(0, 0, qRound(pageRect.width()), qRound(pageRect.height())));
    return painter.end();
}

RecordingPrinterService::RecordingPrinterService(QList<PrinterInfo> printers, QString outputFolder)
    : printers_(std::move(printers)), outputFolder_(std::move(outputFolder)) {}

QString RecordingPrinterService::defaultPrinterTitle() const {
    return printers_.isEmpty() ? QString() : printers_.first().title;
}

void RecordingPrinterService::setActiveIndex(int index) {
    if (index >= -1 && index < printers_.size()) {
        active_ = index;
    }
}

bool RecordingPrinterService::print(const QString& jobTitle, const PagePainter& paint) {
    QImage page(kA4Points, QImage::Format_ARGB32_Premultiplied);
    page.fill(Qt::white);
    {
        QPainter painter(&page);
        painter.setRenderHint(QPainter::Antialiasing);
        paint(painter, QRect(QPoint(0, 0), kA4Points));
    }
    jobs_.append({jobTitle, activePrinter().title, page});
    if (!outputFolder_.isEmpty()) {
        QDir().mkpath(outputFolder_);
        const QString base = QDir(outputFolder_).filePath(QStringLiteral("job-%1").arg(jobs_.size()));
        page.save(base + ".png", "PNG");
        QFile info(base + ".txt");
        if (info.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            QTextStream(&info) << jobTitle << '\n' << jobs_.last().printer << '\n';
        }
    }
    return true;
}

std::unique_ptr<IPrinterService> CreatePrinterService() {
    const QByteArray folder = qgetenv("QUENBAL_TEST_PRINTER_DIR");
    if (!folder.isEmpty()) {
        return std::make_unique<RecordingPrinterService>(
            QList<PrinterInfo>{{"Quenbal Test Printer", "quenbal-test", "recording", "file"}},
            QString::fromUtf8(folder));
    }
    return std::make_unique<QtPrinterService>();
}

}  // namespace quenbal
