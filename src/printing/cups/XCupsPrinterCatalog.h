#pragma once

#include "XPrinterCatalog.h"

#include <memory>

class XCupsJobFollower;

// The printers CUPS knows: their states and queued jobs from the CUPS server, their
// largest paper, colour and duplex from Qt's printer information, and jobs submitted as
// PDF files with the template's options. Submit answers once CUPS took or refused a job; off
// the desktop (a phone's print, which hears nothing later) it looks a few seconds more, until
// CUPS shows the job done or waiting (a printer not reached among them). A
// thread of the catalog's own then follows it for as long as it waits or prints, so that a
// print is known when CUPS completes it and a driver that fails on it, however late, is told
// rather than taken for a print. On the desktop a window the user may dismiss shows the wait
// and can cancel the job.
class XCupsPrinterCatalog : public XPrinterCatalog
{
public:
    XCupsPrinterCatalog();
    ~XCupsPrinterCatalog() override;
    QList<XPrinterEntry> List() override;
    bool Capabilities(const QString& printer, XPrinterCaps& caps) override;
    XJobState Submit(const QString& printer, const QString& pdfPath, const XPrintSettings& settings, QString& message,
                     XJobFollow follow) override;
    // Ends following: jobs still followed are told nothing more. A later Submit follows again.
    void StopFollowing();
    // How many times the followed jobs were looked at in turn, so a caller can wait for the next.
    int FollowRounds() const;

private:
    std::unique_ptr<XCupsJobFollower> m_follower;
};

// The CUPS job options of the settings: copies, sides, colour mode, media and orientation.
QList<QPair<QByteArray, QByteArray>> CupsJobOptions(const XPrintSettings& settings);

// Why CUPS did not take a job, in the program's words, from the IPP status of the refusal
// and CUPS's own text (kept in brackets for whoever looks after the printer).
QString CupsRefusalText(const QString& printer, int ippStatus, const QString& cupsText);

// Why a job CUPS took did not print, from the job's state (6 stopped, 7 canceled, 8 aborted)
// and the message CUPS gave it, with how far it got: `started` whether CUPS began printing it,
// `pages` the pages CUPS counts as completed (-1 when it does not say), `jobPages` the pages the
// job has in all (0 when not known). Empty for a job that printed or may still print.
QString CupsJobFailureText(const QString& printer, int jobState, const QString& cupsMessage, bool started = false,
                           int pages = -1, int jobPages = 0);

// Whether a message of CUPS's device connections, in any language CUPS speaks, says the
// printer cannot be reached (switched off, unplugged, its address gone). The USB and socket
// connections say so in no state keyword, only in this message.
bool CupsSaysUnreachable(const QString& message);
