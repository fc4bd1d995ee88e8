/*
 * Lists printers, keeps the operator's choice of one, and sends pages to a system printer through
 * Qt PrintSupport, to an in-memory recorder, or into PDF bytes. print() works out the target from
 * the chosen printer or from the default's title, then calls the subclass's printOn. The Qt
 * printer and PdfPage both draw through PaintPage, so the caller's painter works in points
 * whatever the device resolution. The choice lives in chosen_, a copy of the printer's data that
 * is matched again by device on each use, and in pdf_, which setActiveIndex clears and
 * choosePrinter can set.
 */
#include "shell/printer_service.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QPageLayout>
#include <QPdfWriter>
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
// The margins a PDF page keeps, about what a printer cannot reach (points).
constexpr qreal kPdfMarginPoints = 14;
// Dots per inch of the PDF writer, so PaintPage scales by 300 / 72, about 4.17 device units per
// point.
constexpr int kPdfResolution = 300;

// Printers are matched by device, not by title; the answer is -1 when none matches.
int IndexOfDevice(const QList<PrinterInfo>& printers, const QString& device) {
    for (int i = 0; i < printers.size(); ++i) {
        if (printers[i].device == device) {
            return i;
        }
    }
    return -1;
}

// Draws the page on a paged device in points, whatever the device's resolution: the printer and
// the PDF get the same drawing.
bool PaintPage(QPagedPaintDevice& device, int resolution, const PagePainter& paint) {
    QPainter painter;
    if (!painter.begin(&device)) {
        return false;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    // Scaling by resolution / 72 lets `paint` work in points: at 600 dpi one point is 8.33 device
    // units.
    const qreal scale = resolution / 72.0;
    painter.scale(scale, scale);
    // The printable area in points becomes the page handed to `paint`, with its origin at 0,0. An
    // A4 PDF with 14-point margins gives about 567 by 814.
    const QRectF pageRect = device.pageLayout().paintRect(QPageLayout::Point);
    paint(painter, QRect(0, 0, qRound(pageRect.width()), qRound(pageRect.height())));
    return painter.end();
}

}  // namespace

// A chosen printer must still be among printers() by device, or the answer is PrinterGone with the
// title it had when chosen. Without a choice the default's data is used, and an empty device means
// NoPrinter.
PrintOutcome IPrinterService::print(const QString& jobTitle, const PagePainter& paint) {
    const QList<PrinterInfo> all = printers();
    PrinterInfo target;
    if (chosen_) {
        const int index = IndexOfDevice(all, chosen_->device);
        if (index < 0) {
            return {PrintStatus::PrinterGone, chosen_->title};
        }
        target = all[index];
    } else {
        target = activePrinter();
        if (target.device.isEmpty()) {
            return {PrintStatus::NoPrinter, {}};
        }
    }
    return {printOn(target, jobTitle, paint) ? PrintStatus::Sent : PrintStatus::Refused, target.title};
}

int IPrinterService::activeIndex() const {
    return chosen_ ? IndexOfDevice(printers(), chosen_->device) : -1;
}

// Setting -1 returns to the system default; any other index outside printers() leaves both the
// choice and pdf_ as they were.
void IPrinterService::setActiveIndex(int index) {
    const QList<PrinterInfo> all = printers();
    if (index == -1) {
        chosen_.reset();
        pdf_ = false;
    } else if (index >= 0 && index < all.size()) {
        chosen_ = all[index];
        pdf_ = false;
    }
}

PrinterInfo IPrinterService::activePrinter() const {
    if (chosen_) {
        return *chosen_;
    }
    // The default is found by title, so the first listed printer with that title wins. With no
    // match, the empty PrinterInfo makes print() report NoPrinter.
    const QString fallback = defaultPrinterTitle();
    for (const PrinterInfo& p : printers()) {
        if (p.title == fallback) {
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
        return true;
    }
    // An installed printer whose title matches kSalvarEmPdf is chosen before the PDF option is
    // considered.
    if (title == QString::fromUtf8(kSalvarEmPdf)) {
        chooseSavingPdf();
        return true;
    }
    return false;
}

QList<PrinterInfo> QtPrinterService::printers() const {
    if (fixed_) {
        return *fixed_;
    }
    QList<PrinterInfo> out;
    for (const QPrinterInfo& info : QPrinterInfo::availablePrinters()) {
        out.append(FromQt(info));
    }
    return out;
}

QString QtPrinterService::defaultPrinterTitle() const {
    if (fixed_) {
        return fixed_->isEmpty() ? QString() : fixed_->first().title;
    }
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    return info.isNull() ? QString() : FromQt(info).title;
}

QPageSize QtPrinterService::defaultPageSize() const {
    // A fixed list never asks the system, so its paper is always A4.
    const QPrinterInfo info = fixed_ ? QPrinterInfo() : QPrinterInfo::defaultPrinter();
    const QPageSize size = info.isNull() ? QPageSize() : info.defaultPageSize();
    return size.isValid() ? size : QPageSize(QPageSize::A4);
}

bool QtPrinterService::printOn(const PrinterInfo& target, const QString& jobTitle, const PagePainter& paint) {
    const QPrinterInfo info = QPrinterInfo::printerInfo(target.device);
    if (info.isNull()) {
        return false;  // a fixed list names printers the system does not have
    }
    QPrinter printer(info, QPrinter::HighResolution);
    printer.setDocName(jobTitle);
    // With full page off, the painter's origin sits at the corner of the printable area rather
    // than at the corner of the paper.
    printer.setFullPage(false);
    return PaintPage(printer, printer.resolution(), paint);
}

RecordingPrinterService::RecordingPrinterService(QList<PrinterInfo> printers, QString outputFolder)
    : printers_(std::move(printers)), outputFolder_(std::move(outputFolder)) {}

QString RecordingPrinterService::defaultPrinterTitle() const {
    return printers_.isEmpty() ? QString() : printers_.first().title;
}

void RecordingPrinterService::removePrinter(const QString& device) {
    const int index = IndexOfDevice(printers_, device);
    if (index >= 0) {
        printers_.removeAt(index);
    }
}

bool RecordingPrinterService::printOn(const PrinterInfo& target, const QString& jobTitle,
                                      const PagePainter& paint) {
    if (refusing_) {
        return false;
    }
    // The recorded page is A4 at one pixel per point, 595 by 842 pixels, on white.
    QImage page(kA4Points, QImage::Format_ARGB32_Premultiplied);
    page.fill(Qt::white);
    {
        QPainter painter(&page);
        painter.setRenderHint(QPainter::Antialiasing);
        paint(painter, QRect(QPoint(0, 0), kA4Points));
    }
    jobs_.append({jobTitle, target.title, page});
    if (!outputFolder_.isEmpty()) {
        QDir().mkpath(outputFolder_);
        // The number is the job count after appending, so the first job writes job-1.png and
        // job-1.txt; files with those names are overwritten.
        const QString base = QDir(outputFolder_).filePath(QStringLiteral("job-%1").arg(jobs_.size()));
        page.save(base + ".png", "PNG");
        QFile info(base + ".txt");
        if (info.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            QTextStream(&info) << jobTitle << '\n' << target.title << '\n';
        }
    }
    return true;
}

std::unique_ptr<IPrinterService> CreatePrinterService() {
    const QByteArray folder = qgetenv("QUENBAL_TEST_PRINTER_DIR");
    // Any non-empty value of the variable switches to the recording service with its one printer;
    // an unset or empty variable gives the system printers.
    if (!folder.isEmpty()) {
        return std::make_unique<RecordingPrinterService>(
            QList<PrinterInfo>{{"Quenbal Test Printer", "quenbal-test", "recording", "file"}},
            QString::fromUtf8(folder));
    }
    return std::make_unique<QtPrinterService>();
}

QByteArray PdfPage(const QString& title, const QPageSize& paper, const PagePainter& paint) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly)) {
        return {};
    }
    {
        QPdfWriter writer(&buffer);
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("Quenbal"));
        writer.setResolution(kPdfResolution);
        writer.setPageLayout(
            QPageLayout(paper, QPageLayout::Portrait,
                        QMarginsF(kPdfMarginPoints, kPdfMarginPoints, kPdfMarginPoints, kPdfMarginPoints),
                        QPageLayout::Point));
        if (!PaintPage(writer, writer.resolution(), paint)) {
            return {};
        }
    }
    // The writer's scope ends before this check, and any output that does not start with the PDF
    // header is answered as empty.
    return bytes.startsWith("%PDF") ? bytes : QByteArray();
}

}  // namespace quenbal
