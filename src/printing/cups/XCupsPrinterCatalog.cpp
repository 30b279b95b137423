#include "XCupsPrinterCatalog.h"

#include "FormatString.h"
#include "XThread.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QThread>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtPrintSupport/QPrinter>
#include <QtPrintSupport/QPrinterInfo>
#include <QtWidgets/QApplication>
#include <QtWidgets/QProgressDialog>

#include <cups/cups.h>

#include <algorithm>
#include <cmath>
#include <memory>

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

// What CUPS says of a printer's queue; state 0 when it does not answer for the printer.
XPrinterState QueueState(const QString& printer)
{
    const QByteArray resource = "/printers/" + printer.toUtf8();
    ipp_t* response =
        Ask(IPP_OP_GET_PRINTER_ATTRIBUTES, "printer-uri", resource.constData(),
            {"printer-state", "printer-state-message", "printer-state-reasons", "printer-is-accepting-jobs"});
    XPrinterState state;
    state.state = IntOf(response, "printer-state");
    state.message = TextOf(response, "printer-state-message");
    if (ipp_attribute_t* a = response ? ippFindAttribute(response, "printer-state-reasons", IPP_TAG_KEYWORD) : nullptr)
        for (int i = 0; i < ippGetCount(a); ++i)
            state.reasons << QString::fromUtf8(ippGetString(a, i, nullptr));
    if (ipp_attribute_t* a = response ? ippFindAttribute(response, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN) : nullptr)
        state.accepting = ippGetBoolean(a, 0) != 0;
    ippDelete(response);
    return state;
}

// The desktop's window while a job is followed: what is printed on which printer, how long it
// has taken, and a button that cancels the job. It opens only when following takes more than
// a moment; until then the user's input waits, so the print cannot be started again meanwhile.
// Off the UI thread (a phone's print) the following thread just sleeps between looks.
class XPrintWait
{
public:
    XPrintWait(const QString& printer, const QString& title)
        : m_printer(printer), m_title(title),
          m_desktop(IsUiThread() && qobject_cast<QApplication*>(QCoreApplication::instance()))
    {
        m_elapsed.start();
        if (m_desktop)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~XPrintWait()
    {
        if (m_desktop && !m_dialog)
            QGuiApplication::restoreOverrideCursor();
    }
    XPrintWait(const XPrintWait&) = delete;
    XPrintWait& operator=(const XPrintWait&) = delete;

    // Waits a moment, the window answering meanwhile; false once the user asked to cancel.
    bool Pause(std::chrono::milliseconds pause)
    {
        if (!IsUiThread() || !QCoreApplication::instance()) {
            QThread::msleep(static_cast<unsigned long>(pause.count()));
            return true;
        }
        if (m_desktop && !m_dialog && m_elapsed.elapsed() >= 600)
            Open();
        QEventLoop loop;
        QTimer::singleShot(pause, &loop, &QEventLoop::quit);
        loop.exec(m_dialog ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
        if (m_dialog)
            m_dialog->setLabelText(FormatString(u"正在打印 “%s”，等待打印机 “%s” 完成…\n已等待 %d 秒", m_title,
                                                m_printer, static_cast<int>(m_elapsed.elapsed() / 1000)));
        return !m_canceled;
    }

private:
    void Open()
    {
        QGuiApplication::restoreOverrideCursor();
        m_dialog = std::make_unique<QProgressDialog>(QApplication::activeWindow());
        m_dialog->setWindowTitle(QStringLiteral("打印"));
        m_dialog->setWindowModality(Qt::ApplicationModal);
        m_dialog->setAutoReset(false);
        m_dialog->setAutoClose(false);
        m_dialog->setRange(0, 0);
        m_dialog->setMinimumDuration(0);
        m_dialog->setMinimumWidth(420);
        m_dialog->setCancelButtonText(QStringLiteral("取消打印"));
        QObject::connect(m_dialog.get(), &QProgressDialog::canceled, [this] { m_canceled = true; });
        m_dialog->setLabelText(FormatString(u"正在打印 “%s”，等待打印机 “%s” 完成…", m_title, m_printer));
        m_dialog->show();
    }

    const QString m_printer, m_title;
    const bool m_desktop;
    QElapsedTimer m_elapsed;
    std::unique_ptr<QProgressDialog> m_dialog;
    bool m_canceled = false;
};

enum class XJobState { Printing, Printed, Waits, Failed };

// One look at a job CUPS took: printing still, printed, queued to print later (with what it
// waits for), or failed (with why).
XJobState LookAtJob(const QString& printer, int job, QString& message)
{
    const QByteArray resource = "/jobs/" + QByteArray::number(job);
    ipp_t* response =
        Ask(IPP_OP_GET_JOB_ATTRIBUTES, "job-uri", resource.constData(), {"job-state", "job-printer-state-message"});
    // a scheduler that does not answer (restarting, stopped) tells nothing of the job: it is
    // followed on, and counts as printed only once the scheduler says so
    if (!response && cupsLastError() != IPP_STATUS_ERROR_NOT_FOUND)
        return XJobState::Printing;
    const int state = IntOf(response, "job-state");
    const QString cupsMessage = TextOf(response, "job-printer-state-message");
    ippDelete(response);
    switch (state) {
    case 0: // CUPS no longer knows the job: it took it and is done with it
    case IPP_JSTATE_COMPLETED:
        return XJobState::Printed;
    case IPP_JSTATE_HELD:
        message = FormatString(u"打印任务已被挂起，在打印机 “%s” 的队列中等待放行后打印。", printer);
        return XJobState::Waits;
    case IPP_JSTATE_STOPPED:
    case IPP_JSTATE_CANCELED:
    case IPP_JSTATE_ABORTED:
        message = CupsJobFailureText(printer, state, cupsMessage);
        return XJobState::Failed;
    default:
        break;
    }
    // pending or printing: it waits as long as its printer is paused or cannot be reached, and
    // prints once the printer is resumed or back
    const QStringList texts = PrinterStateTexts(QueueState(printer));
    if (texts.contains(QStringLiteral("暂停"))) {
        message = FormatString(u"打印机 “%s” 已暂停，打印任务在队列中等待，打印机恢复后打印。", printer);
        return XJobState::Waits;
    }
    if (texts.contains(QStringLiteral("脱机"))) {
        message = FormatString(u"打印机 “%s” 脱机，打印任务在队列中等待，打印机联机后打印。", printer);
        return XJobState::Waits;
    }
    return XJobState::Printing;
}

// Follows a job CUPS took until it printed, failed, or waits for its printer; true when it
// printed or will print (message then says what it waits for), false with the reason when it
// failed, and false when it is still printing after `limit` or the user cancelled it on the
// desktop: then nobody knows yet whether it comes out, and it is not taken as printed.
bool FollowJob(const QString& printer, const QString& title, int job, std::chrono::milliseconds limit,
               QString& message)
{
    message.clear();
    XPrintWait wait(printer, title);
    for (const QDeadlineTimer deadline(limit);;) {
        switch (LookAtJob(printer, job, message)) {
        case XJobState::Printed:
        case XJobState::Waits:
            return true;
        case XJobState::Failed:
            return false;
        case XJobState::Printing:
            break;
        }
        if (deadline.hasExpired()) {
            message = FormatString(u"打印机 “%s” 仍在处理打印任务，尚不知道能否打印出来，本次打印未记录，"
                                   u"请检查打印机输出！",
                                   printer);
            return false;
        }
        if (!wait.Pause(std::chrono::milliseconds(250))) {
            // the user gave up on it: the job goes, so what is recorded matches what comes out
            const bool canceled = cupsCancelJob2(CUPS_HTTP_DEFAULT, printer.toUtf8().constData(), job, 0) == IPP_STATUS_OK;
            if (LookAtJob(printer, job, message) == XJobState::Printed)
                return true;
            message = canceled
                          ? FormatString(u"已取消打印机 “%s” 上的打印任务，本次打印未记录。", printer)
                          : FormatString(u"打印任务仍在打印机 “%s” 的队列中，尚不知道能否打印出来，本次打印未记录。",
                                         printer);
            return false;
        }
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

namespace {

// The texts of a table whose first row that names the code wins; the last row has no codes
// and is said for any other.
struct XCodeText
{
    std::initializer_list<int> codes;
    const char16_t* text;
};

QString TextOfCode(std::initializer_list<XCodeText> table, int code)
{
    for (const XCodeText& row : table)
        if (row.codes.size() == 0 || std::find(row.codes.begin(), row.codes.end(), code) != row.codes.end())
            return QString::fromUtf16(row.text);
    return {};
}

// CUPS's own words, in brackets after the program's, for whoever looks after the printer.
QString CupsDetail(const QString& cupsText)
{
    return cupsText.trimmed().isEmpty() ? QString() : FormatString(u"（%s）", cupsText.trimmed());
}

} // namespace

QString CupsRefusalText(const QString& printer, int status, const QString& cupsText)
{
    const QString reason = TextOfCode(
        {
            {{IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS}, u"打印机拒绝接收新的打印任务"},
            {{IPP_STATUS_ERROR_NOT_FOUND}, u"打印机不存在或已被删除"},
            {{IPP_STATUS_ERROR_FORBIDDEN, IPP_STATUS_ERROR_NOT_AUTHENTICATED, IPP_STATUS_ERROR_NOT_AUTHORIZED,
              IPP_STATUS_ERROR_CUPS_AUTHENTICATION_CANCELED},
             u"没有使用该打印机的权限"},
            {{IPP_STATUS_ERROR_DOCUMENT_FORMAT_NOT_SUPPORTED}, u"打印机驱动程序不能打印该文件"},
            {{IPP_STATUS_ERROR_BUSY}, u"打印机忙碌，请稍后再打印"},
            {{IPP_STATUS_ERROR_SERVICE_UNAVAILABLE, IPP_STATUS_ERROR_INTERNAL}, u"无法连接打印服务"},
            {{}, u"打印任务未被接受"},
        },
        status);
    return FormatString(u"打印机 “%s” 未能打印：%s%s！", printer, reason, CupsDetail(cupsText));
}

QString CupsJobFailureText(const QString& printer, int jobState, const QString& cupsMessage)
{
    if (jobState != IPP_JSTATE_STOPPED && jobState != IPP_JSTATE_CANCELED && jobState != IPP_JSTATE_ABORTED)
        return {};
    QStringList reason;
    // CUPS names the part of the chain that failed in its message
    if (cupsMessage.contains(QLatin1String("filter"), Qt::CaseInsensitive))
        reason << QStringLiteral("打印机驱动程序出错");
    else if (cupsMessage.contains(QLatin1String("backend"), Qt::CaseInsensitive))
        reason << QStringLiteral("与打印机的连接出错");
    reason << TextOfCode({{{IPP_JSTATE_STOPPED}, u"打印任务已被停止"},
                          {{IPP_JSTATE_CANCELED}, u"打印任务已被取消"},
                          {{}, u"打印任务已被中止"}},
                         jobState);
    return FormatString(u"打印机 “%s” 未能打印：%s%s，没有打印出任何内容！", printer, reason.join(u'，'),
                        CupsDetail(cupsMessage));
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
            state.message = QueueState(e.name).message;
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
                                 QString& message)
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
        if (status != IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS && QueueState(printer).state == 0 &&
            cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND) {
            status = IPP_STATUS_ERROR_NOT_FOUND;
            text.clear();
        }
        message = CupsRefusalText(printer, status, text);
        return false;
    }
    return FollowJob(printer, settings.title, job, m_follow, message);
}
