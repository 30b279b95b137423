#include "XCupsPrinterCatalog.h"

#include "FormatString.h"
#include "XThread.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QThread>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtPrintSupport/QPrinter>
#include <QtPrintSupport/QPrinterInfo>

#include <cups/cups.h>

#include <algorithm>
#include <cmath>

namespace {

QString Option(const cups_dest_t& dest, const char* name)
{
    return QString::fromUtf8(cupsGetOption(name, dest.num_options, dest.options));
}

// The jobs waiting or printing, and among them those CUPS stopped.
void QueuedJobs(const char* printer, int& queued, int& stopped)
{
    cups_job_t* jobs = nullptr;
    const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, printer, 0, CUPS_WHICHJOBS_ACTIVE);
    queued = std::max(0, n);
    stopped = static_cast<int>(
        std::count_if(jobs, jobs + queued, [](const cups_job_t& j) { return j.state == IPP_JSTATE_STOPPED; }));
    cupsFreeJobs(n, jobs);
}

// One IPP request for a few attributes of a printer or a job; null when CUPS did not answer.
ipp_t* Ask(ipp_op_t op, const char* uriName, const char* resource, std::initializer_list<const char*> attributes)
{
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof(uri), "ipp", nullptr, "localhost", 0, "%s", resource);
    ipp_t* request = ippNewRequest(op);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, uriName, nullptr, uri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  static_cast<int>(attributes.size()), nullptr, attributes.begin());
    ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    if (response && ippGetStatusCode(response) > IPP_STATUS_OK_EVENTS_COMPLETE) {
        ippDelete(response);
        return nullptr;
    }
    return response;
}

int IntOf(ipp_t* response, const char* name)
{
    ipp_attribute_t* a = response ? ippFindAttribute(response, name, IPP_TAG_ENUM) : nullptr;
    return a ? ippGetInteger(a, 0) : 0;
}

QString TextOf(ipp_t* response, const char* name)
{
    ipp_attribute_t* a = response ? ippFindAttribute(response, name, IPP_TAG_ZERO) : nullptr;
    return a ? QString::fromUtf8(ippGetString(a, 0, nullptr)).trimmed() : QString();
}

// The printer's state (3 idle, 4 processing, 5 stopped; 0 unknown) and its state message.
int PrinterState(const QString& printer, QString* message = nullptr)
{
    const QByteArray resource = "/printers/" + printer.toUtf8();
    ipp_t* response = Ask(IPP_OP_GET_PRINTER_ATTRIBUTES, "printer-uri", resource.constData(),
                          {"printer-state", "printer-state-message"});
    const int state = IntOf(response, "printer-state");
    if (message)
        *message = TextOf(response, "printer-state-message");
    ippDelete(response);
    return state;
}

// Waits a moment. On the desktop the window keeps painting meanwhile; the user's input waits,
// so the print cannot be started again while it is being followed.
void Pause(std::chrono::milliseconds pause)
{
    if (IsUiThread() && QCoreApplication::instance()) {
        QEventLoop loop;
        QTimer::singleShot(pause, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    } else {
        QThread::msleep(static_cast<unsigned long>(pause.count()));
    }
}

// The wait cursor on the desktop while a job is followed.
class XBusyCursor
{
public:
    XBusyCursor() : m_on(IsUiThread() && qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    {
        if (m_on)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~XBusyCursor()
    {
        if (m_on)
            QGuiApplication::restoreOverrideCursor();
    }
    XBusyCursor(const XBusyCursor&) = delete;
    XBusyCursor& operator=(const XBusyCursor&) = delete;

private:
    const bool m_on;
};

// Follows a job CUPS took until it printed, failed, or waits for something that takes longer
// (a paused printer, a held job, a slow device). False with the reason when it failed.
bool FollowJob(const QString& printer, int job, std::chrono::milliseconds follow, QString& error)
{
    XBusyCursor busy;
    const QByteArray resource = "/jobs/" + QByteArray::number(job);
    for (const QDeadlineTimer deadline(follow);;) {
        ipp_t* response =
            Ask(IPP_OP_GET_JOB_ATTRIBUTES, "job-uri", resource.constData(), {"job-state", "job-printer-state-message"});
        const int state = IntOf(response, "job-state");
        const QString message = TextOf(response, "job-printer-state-message");
        ippDelete(response);
        switch (state) {
        case 0: // CUPS no longer answers for it: it took the job
        case IPP_JSTATE_COMPLETED:
        case IPP_JSTATE_HELD: // waits to be released
            return true;
        case IPP_JSTATE_STOPPED:
        case IPP_JSTATE_CANCELED:
        case IPP_JSTATE_ABORTED:
            error = CupsJobFailureText(printer, state, message);
            return false;
        case IPP_JSTATE_PENDING:
            // a paused printer prints it once it is resumed
            if (PrinterState(printer) == IPP_PSTATE_STOPPED)
                return true;
            break;
        default:
            break;
        }
        if (deadline.hasExpired())
            return true;
        Pause(std::chrono::milliseconds(200));
    }
}

} // namespace

QList<QPair<QByteArray, QByteArray>> CupsJobOptions(const XPrintSettings& s)
{
    QList<QPair<QByteArray, QByteArray>> options;
    options.append({"copies", QByteArray::number(std::max(1, s.copies))});
    const char* sides[] = {"one-sided", "two-sided-long-edge", "two-sided-short-edge"};
    options.append({"sides", QByteArray(sides[std::clamp(s.duplex, 0, 2)])});
    options.append({"print-color-mode", QByteArray(s.color ? "color" : "monochrome")});
    // the PDF's pages already carry the paper and its orientation; the media names the sheet
    const auto mm = [](double v) { return QByteArray::number(std::round(v * 10) / 10, 'g', 6); };
    options.append({"media", "Custom." + mm(s.paperWidth) + "x" + mm(s.paperLength) + "mm"});
    options.append({"orientation-requested", QByteArray(s.landscape ? "4" : "3")});
    return options;
}

QString CupsRefusalText(const QString& printer, int status, const QString& cupsText)
{
    QString reason;
    switch (status) {
    case IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS:
        reason = QStringLiteral("打印机拒绝接收新的打印任务");
        break;
    case IPP_STATUS_ERROR_NOT_FOUND:
        reason = QStringLiteral("打印机不存在或已被删除");
        break;
    case IPP_STATUS_ERROR_FORBIDDEN:
    case IPP_STATUS_ERROR_NOT_AUTHENTICATED:
    case IPP_STATUS_ERROR_NOT_AUTHORIZED:
    case IPP_STATUS_ERROR_CUPS_AUTHENTICATION_CANCELED:
        reason = QStringLiteral("没有使用该打印机的权限");
        break;
    case IPP_STATUS_ERROR_DOCUMENT_FORMAT_NOT_SUPPORTED:
        reason = QStringLiteral("打印机驱动程序不能打印该文件");
        break;
    case IPP_STATUS_ERROR_BUSY:
        reason = QStringLiteral("打印机忙碌，请稍后再打印");
        break;
    case IPP_STATUS_ERROR_SERVICE_UNAVAILABLE:
    case IPP_STATUS_ERROR_INTERNAL:
        reason = QStringLiteral("无法连接打印服务");
        break;
    default:
        reason = QStringLiteral("打印任务未被接受");
        break;
    }
    const QString detail = cupsText.trimmed().isEmpty() ? QString() : FormatString(u"（%s）", cupsText.trimmed());
    return FormatString(u"打印机 “%s” 未能打印：%s%s！", printer, reason, detail);
}

QString CupsJobFailureText(const QString& printer, int jobState, const QString& cupsMessage)
{
    QString reason;
    // CUPS names the part of the chain that failed in its message
    if (cupsMessage.contains(QLatin1String("filter"), Qt::CaseInsensitive))
        reason = QStringLiteral("打印机驱动程序出错");
    else if (cupsMessage.contains(QLatin1String("backend"), Qt::CaseInsensitive))
        reason = QStringLiteral("与打印机的连接出错");
    switch (jobState) {
    case IPP_JSTATE_STOPPED:
        reason += reason.isEmpty() ? QStringLiteral("打印任务已被停止") : QStringLiteral("，打印任务已被停止");
        break;
    case IPP_JSTATE_CANCELED:
        reason += reason.isEmpty() ? QStringLiteral("打印任务已被取消") : QStringLiteral("，打印任务已被取消");
        break;
    case IPP_JSTATE_ABORTED:
        reason += reason.isEmpty() ? QStringLiteral("打印任务已被中止") : QStringLiteral("，打印任务已被中止");
        break;
    default:
        return {};
    }
    const QString detail = cupsMessage.trimmed().isEmpty() ? QString() : FormatString(u"（%s）", cupsMessage.trimmed());
    return FormatString(u"打印机 “%s” 未能打印：%s%s，没有打印出任何内容！", printer, reason, detail);
}

QList<XPrinterEntry> XCupsPrinterCatalog::List()
{
    QList<XPrinterEntry> entries;
    cups_dest_t* dests = nullptr;
    const int n = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    for (int i = 0; i < n; ++i) {
        const cups_dest_t& d = dests[i];
        if (d.instance)
            continue;
        XPrinterEntry e;
        e.name = QString::fromUtf8(d.name);
        XPrinterState state;
        QueuedJobs(d.name, e.jobs, state.stoppedJobs);
        state.state = Option(d, "printer-state").toInt();
        state.reasons = Option(d, "printer-state-reasons").split(u',', Qt::SkipEmptyParts);
        state.accepting = Option(d, "printer-is-accepting-jobs") != QLatin1String("false");
        // the state message says whether a printing queue reaches its device
        if (state.state == IPP_PSTATE_PROCESSING)
            PrinterState(e.name, &state.message);
        e.states = PrinterStateTexts(state);
        e.physical = IsPhysicalDeviceUri(Option(d, "device-uri"));
        entries.append(e);
    }
    cupsFreeDests(n, dests);
    return entries;
}

bool XCupsPrinterCatalog::Capabilities(const QString& printer, XPrinterCaps& caps)
{
    const QPrinterInfo info = QPrinterInfo::printerInfo(printer);
    if (info.isNull())
        return false;
    caps = XPrinterCaps();
    QSizeF largest;
    if (const QPageSize range = info.maximumPhysicalPageSize(); range.isValid())
        largest = range.size(QPageSize::Millimeter);
    // A driver without a custom paper range names no largest size (Qt answers 0 x 0): its
    // largest papers are those it lists.
    if (largest.width() <= 0 || largest.height() <= 0) {
        largest = QSizeF();
        for (const QPageSize& paper : info.supportedPageSizes()) {
            const QSizeF mm = paper.size(QPageSize::Millimeter);
            largest = QSizeF(std::max(largest.width(), mm.width()), std::max(largest.height(), mm.height()));
        }
    }
    // Drivers give sizes in points: up to the next whole millimetre, so A4 (595 x 842 pt) holds
    // 210 x 297 mm. A driverless queue may name no size at all: then any size may be asked for.
    if (largest.width() > 0 && largest.height() > 0) {
        caps.maxWidth = static_cast<int>(std::ceil(largest.width() - 0.05)) * 10;
        caps.maxLength = static_cast<int>(std::ceil(largest.height() - 0.05)) * 10;
    }
    caps.color = info.supportedColorModes().contains(QPrinter::Color);
    const QList<QPrinter::DuplexMode> duplex = info.supportedDuplexModes();
    caps.duplex = duplex.contains(QPrinter::DuplexLongSide) || duplex.contains(QPrinter::DuplexShortSide);
    return true;
}

bool XCupsPrinterCatalog::Submit(const QString& printer, const QString& pdfPath, const XPrintSettings& settings,
                                 QString& error)
{
    cups_option_t* options = nullptr;
    int count = 0;
    for (const auto& [name, value] : CupsJobOptions(settings))
        count = cupsAddOption(name.constData(), value.constData(), count, &options);
    const int job = cupsPrintFile2(CUPS_HTTP_DEFAULT, printer.toUtf8().constData(), pdfPath.toUtf8().constData(),
                                   settings.title.toUtf8().constData(), count, options);
    cupsFreeOptions(count, options);
    if (job <= 0) {
        int status = cupsLastError();
        QString text = QString::fromUtf8(cupsLastErrorString());
        // a queue that is not there fails before CUPS is asked, with the system's error text
        if (status != IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS && PrinterState(printer) == 0 &&
            cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND) {
            status = IPP_STATUS_ERROR_NOT_FOUND;
            text.clear();
        }
        error = CupsRefusalText(printer, status, text);
        return false;
    }
    return FollowJob(printer, job, m_follow, error);
}
