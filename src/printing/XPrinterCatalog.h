#pragma once

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>

class CXArray;

// One printer of the machine as the catalog lists it.
struct XPrinterEntry
{
    QString name;
    int jobs = 0;          // jobs queued
    QStringList states;    // state texts ("缺纸", "暂停"); empty when ready
    bool physical = false; // a real device (USB, network), not a file or PDF queue
};

// What a printer can do; sizes in tenths of a millimetre, 65534 when the printer does not say.
struct XPrinterCaps
{
    int maxWidth = 65534;
    int maxLength = 65534;
    bool color = true;
    bool duplex = true;
};

// How one print job is to be printed.
struct XPrintSettings
{
    QString title;
    int copies = 1;
    int duplex = 0; // 0 one-sided, 1 long edge, 2 short edge
    bool color = false;
    double paperWidth = 210.0; // mm, portrait sides
    double paperLength = 297.0;
    bool landscape = false;
    int pages = 0; // pages of the document, 0 when not known
};

// Where a job the printer took stands: still printing, printed, waiting in the queue for its
// printer (paused, held, switched off or unreachable), or failed.
enum class XJobState { Printing, Printed, Waits, Failed };

// What becomes of a job after it was submitted: Waits (with what for) whenever that changes,
// then once, last, Printed or Failed (with why). Called on a thread of the catalog's own.
using XJobFollow = std::function<void(XJobState state, const QString& message)>;

// The printers of the machine: listing, capabilities and submitting a finished PDF. The
// program installs the system's catalog; tests install one that writes PDF files.
class XPrinterCatalog
{
public:
    virtual ~XPrinterCatalog() = default;
    virtual QList<XPrinterEntry> List() = 0;
    // False when the printer is unknown or does not answer.
    virtual bool Capabilities(const QString& printer, XPrinterCaps& caps) = 0;
    // Queues the PDF on the printer and answers as soon as the printer took or refused it:
    // Failed with the reason when it was refused or failed at once; Printed when it is done
    // already; Waits with what it waits for; else Printing. A job that waits or prints is
    // followed without holding the caller, and `follow` hears what becomes of it.
    virtual XJobState Submit(const QString& printer, const QString& pdfPath, const XPrintSettings& settings,
                             QString& message, XJobFollow follow) = 0;
};

// The installed catalog; without one, a catalog with no printers.
XPrinterCatalog& PrinterCatalog();
// Installs the catalog (not owned; null for none) and returns the previous one.
XPrinterCatalog* SetPrinterCatalog(XPrinterCatalog* catalog);

// The printer the program brings itself: a job on it is written to a PDF file the user names,
// which then opens. It is offered on the desktop only, so a school without a printer can
// still print and preview; background jobs never use it.
QString PdfFilePrinterName();
bool IsPdfFilePrinter(const QString& name);

// Empties the array and adds one plain record per printer: title the name, line id the
// queued jobs, and its state texts as grey messages, or "就绪" at the good level. Without
// bPhysicalOnly the file printer above comes last.
void GetPrinterList(CXArray& printers, bool bPhysicalOnly);

// What the spooler says of a printer's queue.
struct XPrinterState
{
    int state = 3;            // 3 idle, 4 processing, 5 stopped
    QStringList reasons;      // state reasons ("media-empty-error", "paused", "connecting-to-device")
    bool accepting = true;    // takes new jobs
    int stoppedJobs = 0;      // jobs the spooler stopped (a driver failed on them)
    bool unreachable = false; // its device connection said it cannot reach the printer
};

// The state texts of a printer, in the order of the printer state table; empty when ready.
QStringList PrinterStateTexts(const XPrinterState& state);
inline QStringList PrinterStateTexts(int state, const QStringList& reasons)
{
    return PrinterStateTexts(XPrinterState{state, reasons, true, 0, false});
}

// Whether a device address names a real device rather than a file or a PDF writer. Any
// connection but these counts as a device, and a wrapper connection (beh:/retries/delay/
// give-up/address) is judged by the connection it wraps.
bool IsPhysicalDeviceUri(const QString& uri);
