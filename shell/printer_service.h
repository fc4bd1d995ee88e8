// The printers of the system and the active one, which receives all printing. A recording
// implementation stands in where no printer can be used (tests, demos): every job becomes a PNG.
#pragma once

#include <QImage>
#include <QList>
#include <QPainter>
#include <QString>
#include <functional>
#include <memory>

namespace quenbal {

struct PrinterInfo {
    QString title;
    QString device;
    QString driver;
    QString port;
};

// Draws one page; `page` is the printable area in the painter's coordinates (points, 72 per inch).
using PagePainter = std::function<void(QPainter& painter, const QRect& page)>;

class IPrinterService {
  public:
    virtual ~IPrinterService() = default;
    // Installed printers, in the system's order.
    virtual QList<PrinterInfo> printers() const = 0;
    virtual QString defaultPrinterTitle() const = 0;
    // Index into printers() of the active printer; -1 while the system default is active.
    virtual int activeIndex() const = 0;
    virtual void setActiveIndex(int index) = 0;
    // Prints one page on the active printer; answers whether a job was sent.
    virtual bool print(const QString& jobTitle, const PagePainter& paint) = 0;

    // The active printer's data (the default printer's while none was chosen).
    PrinterInfo activePrinter() const;
    // Makes the first printer whose title equals `title` exactly active; the default stays otherwise.
    bool choosePrinter(const QString& title);
};

// Qt PrintSupport over the system's printers.
class QtPrinterService : public IPrinterService {
  public:
    QList<PrinterInfo> printers() const override;
    QString defaultPrinterTitle() const override;
    int activeIndex() const override { return active_; }
    void setActiveIndex(int index) override;
    bool print(const QString& jobTitle, const PagePainter& paint) override;

  private:
    int active_ = -1;
};

// A stand-in printer: each job is drawn on an A4 page image, kept in memory and, when a folder is
// given, written there as job-<n>.png with a job-<n>.txt holding the job title and printer.
class RecordingPrinterService : public IPrinterService {
  public:
    explicit RecordingPrinterService(QList<PrinterInfo> printers, QString outputFolder = {});
    QList<PrinterInfo> printers() const override { return printers_; }
    QString defaultPrinterTitle() const override;
    int activeIndex() const override { return active_; }
    void setActiveIndex(int index) override;
    bool print(const QString& jobTitle, const PagePainter& paint) override;

    struct Job {
        QString title;
        QString printer;
        QImage page;
    };
    const QList<Job>& jobs() const { return jobs_; }

  private:
    QList<PrinterInfo> printers_;
    QString outputFolder_;
    int active_ = -1;
    QList<Job> jobs_;
};

// The system's printers, or a recording printer named "Quenbal Test Printer" that writes into
// $QUENBAL_TEST_PRINTER_DIR when that variable is set.
std::unique_ptr<IPrinterService> CreatePrinterService();

}  // namespace quenbal
