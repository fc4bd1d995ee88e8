/*
 * Turns the outcome of a print job into a Portuguese sentence for the operator and, for a job that
 * was not sent, into an English warning line in the log.
 */
#include "shell/print_report.h"

#include <string>

#include "common/log.h"

namespace quenbal {

QString PrintOutcomeText(const PrintOutcome& outcome) {
    // The printer's title in curly quotes, used by every sentence that names a printer.
    const QString nome = QStringLiteral("\u201C") + outcome.printer + QStringLiteral("\u201D");
    switch (outcome.status) {
        case PrintStatus::Sent:
            return QStringLiteral("Impressão enviada para ") + nome + QStringLiteral(".");
        case PrintStatus::NoPrinter:
            return QStringLiteral("Nada foi impresso: nenhuma impressora está disponível neste computador.");
        case PrintStatus::PrinterGone:
            return QStringLiteral("Nada foi impresso: a impressora ") + nome +
                   QStringLiteral(" não está mais instalada neste computador.");
        case PrintStatus::Refused:
            // Refused, and any value this switch does not list, falls out to the refusal sentence
            // below.
            break;
    }
    return QStringLiteral("Nada foi impresso: a impressora ") + nome +
           QStringLiteral(" não aceitou a impressão. Verifique se ela está ligada e com papel.");
}

bool LogPrintOutcome(const QString& jobTitle, const PrintOutcome& outcome) {
    if (outcome.sent()) {
        return true;
    }
    std::string why;
    switch (outcome.status) {
        case PrintStatus::NoPrinter:
            why = "no printer is available";
            break;
        case PrintStatus::PrinterGone:
            why = "the printer \"" + outcome.printer.toStdString() + "\" is no longer installed";
            break;
        // Refused lands here, and the reason names the printer, as in: the printer "X" refused the
        // job.
        default:
            why = "the printer \"" + outcome.printer.toStdString() + "\" refused the job";
            break;
    }
    log::Warning("print job \"" + jobTitle.toStdString() + "\" not sent: " + why);
    return false;
}

}  // namespace quenbal
