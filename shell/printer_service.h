// The printers of the system and the active one, which receives all printing. A recording
// implementation stands in where no printer can be used (tests, demos): every job becomes a PNG.
// The same page can be written as a PDF instead, with the same drawing the printer gets.
#pragma once

#include <QImage>
#include <QList>
#include <QPageSize>
#include <QPainter>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace quenbal {

struct PrinterInfo {
    QString title;
    QString device;
    QString driver;
    QString port;
};

// The operator's choice that saves every page as a PDF in the Documents folder instead of printing
// it; stored in Configuration.json's "impressora" like a printer's title.
inline constexpr const char* kSalvarEmPdf = "Salvar em PDF";

// What became of a print job.
enum class PrintStatus {
    Sent,         // handed to the printer
    NoPrinter,    // no printer chosen and no default printer
    PrinterGone,  // the chosen printer is no longer installed
    Refused,      // the printer did not take the job
};
struct PrintOutcome {
    PrintStatus status = PrintStatus::NoPrinter;
    QString printer;  // the title of the printer meant; empty without one
    bool sent() const { return status == PrintStatus::Sent; }
};

// Draws one page; `page` is the printable area in the painter's coordinates (points, 72 per inch).
using PagePainter = std::function<void(QPainter& painter, const QRect& page)>;

class IPrinterService {
  public:
    virtual ~IPrinterService() = default;
    // Installed printers, in the system's order.
    virtual QList<PrinterInfo> printers() const = 0;
    virtual QString defaultPrinterTitle() const = 0;
    // The default printer's paper (A4 when there is none): the PDF of a page has this size.
    virtual QPageSize defaultPageSize() const = 0;

    // Prints one page on the active printer and says what became of it.
    PrintOutcome print(const QString& jobTitle, const PagePainter& paint);

    // Index into printers() of the active printer; -1 while the system default is active (or the
    // chosen printer is no longer installed).
    int activeIndex() const;
    // Makes printers()[index] active (-1: the system default); leaves the PDF choice.
    void setActiveIndex(int index);
    // The active printer's data: the chosen one (also once it is gone), else the default's.
    PrinterInfo activePrinter() const;
    // Makes the first printer whose title equals `title` exactly active; kSalvarEmPdf, when no
    // printer has that title, chooses the PDF. Otherwise the choice stays as it was.
    bool choosePrinter(const QString& title);
    // The operator chose to save pages as PDF documents (the till's window prints on the printer).
    bool savesPdf() const { return pdf_; }
    void chooseSavingPdf() { pdf_ = true; }

  protected:
    // Sends one page to `target`, an installed printer; answers whether the job was taken.
    virtual bool printOn(const PrinterInfo& target, const QString& jobTitle, const PagePainter& paint) = 0;

  private:
    std::optional<PrinterInfo> chosen_;
    bool pdf_ = false;
};

// Qt PrintSupport over the system's printers, or over a fixed list (tests: a machine without
// printers, whatever the test machine has installed).
class QtPrinterService : public IPrinterService {
  public:
    QtPrinterService() = default;
    explicit QtPrinterService(QList<PrinterInfo> fixed) : fixed_(std::move(fixed)) {}
    QList<PrinterInfo> printers() const override;
    QString defaultPrinterTitle() const override;
    QPageSize defaultPageSize() const override;

  protected:
    bool printOn(const PrinterInfo& target, const QString& jobTitle, const PagePainter& paint) override;

  private:
    std::optional<QList<PrinterInfo>> fixed_;
};

// A stand-in printer: each job is drawn on an A4 page image, kept in memory and, when a folder is
// given, written there as job-<n>.png with a job-<n>.txt holding the job title and printer.
class RecordingPrinterService : public IPrinterService {
  public:
    explicit RecordingPrinterService(QList<PrinterInfo> printers, QString outputFolder = {});
    QList<PrinterInfo> printers() const override { return printers_; }
    QString defaultPrinterTitle() const override;
    QPageSize defaultPageSize() const override { return QPageSize(QPageSize::A4); }
    // From now on every job is refused (a printer switched off or out of paper), or taken again.
    void setRefusing(bool refusing) { refusing_ = refusing; }
    // Takes a printer out of the list (unplugged, its queue deleted) while the program runs.
    void removePrinter(const QString& device);

    struct Job {
        QString title;
        QString printer;
        QImage page;
    };
    const QList<Job>& jobs() const { return jobs_; }

  protected:
    bool printOn(const PrinterInfo& target, const QString& jobTitle, const PagePainter& paint) override;

  private:
    QList<PrinterInfo> printers_;
    QString outputFolder_;
    bool refusing_ = false;
    QList<Job> jobs_;
};

// The system's printers, or a recording printer named "Quenbal Test Printer" that writes into
// $QUENBAL_TEST_PRINTER_DIR when that variable is set.
std::unique_ptr<IPrinterService> CreatePrinterService();

// One page as a PDF document of `paper` (the printer's margins), drawn by `paint` in points as on a
// printer; answers the document's bytes, empty when it could not be drawn. Runs on any thread.
QByteArray PdfPage(const QString& title, const QPageSize& paper, const PagePainter& paint);

}  // namespace quenbal
