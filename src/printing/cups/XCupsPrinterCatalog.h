#pragma once

#include "XPrinterCatalog.h"

#include <chrono>

// The printers CUPS knows: their states and queued jobs from the CUPS server, their
// largest paper, colour and duplex from Qt's printer information, and jobs submitted as
// PDF files with the template's options. A submitted job is followed until it printed, failed or
// waits for its printer (paused, held, switched off), so that a driver that fails on it, however
// late, is told rather than taken for a print. On the desktop a window shows the wait and can
// cancel the job.
class XCupsPrinterCatalog : public XPrinterCatalog
{
public:
    QList<XPrinterEntry> List() override;
    bool Capabilities(const QString& printer, XPrinterCaps& caps) override;
    bool Submit(const QString& printer, const QString& pdfPath, const XPrintSettings& settings,
                QString& error) override;

    // How long a submitted job is followed at most (a phone's print holds a connection thread
    // meanwhile); a job still printing then is not taken as printed, and Submit says so.
    std::chrono::milliseconds m_follow{std::chrono::minutes(3)};
};

// The CUPS job options of the settings: copies, sides, colour mode, media and orientation.
QList<QPair<QByteArray, QByteArray>> CupsJobOptions(const XPrintSettings& settings);

// Why CUPS did not take a job, in the program's words, from the IPP status of the refusal
// and CUPS's own text (kept in brackets for whoever looks after the printer).
QString CupsRefusalText(const QString& printer, int ippStatus, const QString& cupsText);

// Why a job CUPS took did not print, from the job's state (6 stopped, 7 canceled, 8 aborted)
// and the message CUPS gave it; empty for a job that printed or may still print.
QString CupsJobFailureText(const QString& printer, int jobState, const QString& cupsMessage);
