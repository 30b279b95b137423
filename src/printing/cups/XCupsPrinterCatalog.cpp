#include "XCupsPrinterCatalog.h"

#include "FormatString.h"
#include "XThread.h"

#include <QtCore/QDir>
#include <QtCore/QPointer>
#include <QtPrintSupport/QPrinter>
#include <QtPrintSupport/QPrinterInfo>
#include <QtWidgets/QApplication>
#include <QtWidgets/QProgressDialog>
#include <QtWidgets/QPushButton>

#include <cups/cups.h>
#include <cups/language.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// CUPS's catalog lookup: its installed header for it needs CUPS's own build configuration.
extern "C" const char* _cupsLangString(cups_lang_t* lang, const char* message);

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
    state.unreachable = CupsSaysUnreachable(TextOf(response, "printer-state-message"));
    if (ipp_attribute_t* a = response ? ippFindAttribute(response, "printer-state-reasons", IPP_TAG_KEYWORD) : nullptr)
        for (int i = 0; i < ippGetCount(a); ++i)
            state.reasons << QString::fromUtf8(ippGetString(a, i, nullptr));
    if (ipp_attribute_t* a =
            response ? ippFindAttribute(response, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN) : nullptr)
        state.accepting = ippGetBoolean(a, 0) != 0;
    ippDelete(response);
    return state;
}

// One look at a job CUPS took: where it stands and what is said of it; `offline` when it waits
// because its printer cannot be reached.
struct XJobLook
{
    XJobState state = XJobState::Printing;
    QString message;
    bool offline = false;
};

// `jobPages` is how many pages the job has in all (0 when not known).
XJobLook LookAtJob(const QString& printer, int job, int jobPages)
{
    const QByteArray resource = "/jobs/" + QByteArray::number(job);
    ipp_t* response = Ask(IPP_OP_GET_JOB_ATTRIBUTES, "job-uri", resource.constData(),
                          {"job-state", "job-state-reasons", "job-printer-state-message", "job-impressions-completed",
                           "job-media-sheets-completed", "time-at-processing"});
    XJobLook look;
    // a scheduler that does not answer (restarting, stopped) tells nothing of the job: it is
    // followed on, and counts as printed only once the scheduler says so
    if (!response && cupsLastError() != IPP_STATUS_ERROR_NOT_FOUND)
        return look;
    const int state = IntOf(response, "job-state");
    const QString cupsMessage = TextOf(response, "job-printer-state-message");
    QStringList reasons;
    if (ipp_attribute_t* a = response ? ippFindAttribute(response, "job-state-reasons", IPP_TAG_KEYWORD) : nullptr)
        for (int i = 0; i < ippGetCount(a); ++i)
            reasons << QString::fromUtf8(ippGetString(a, i, nullptr));
    // how far it got: the pages CUPS counts as done, and whether it began at all
    int pages = -1;
    for (const char* name : {"job-media-sheets-completed", "job-impressions-completed"})
        if (ipp_attribute_t* a = response ? ippFindAttribute(response, name, IPP_TAG_INTEGER) : nullptr)
            pages = std::max(pages, ippGetInteger(a, 0));
    ipp_attribute_t* began = response ? ippFindAttribute(response, "time-at-processing", IPP_TAG_INTEGER) : nullptr;
    const bool started = began && ippGetInteger(began, 0) > 0;
    ippDelete(response);
    switch (state) {
    case 0: // CUPS no longer knows the job: it took it and is done with it
    case IPP_JSTATE_COMPLETED:
        look.state = XJobState::Printed;
        return look;
    case IPP_JSTATE_HELD:
        look.state = XJobState::Waits;
        look.message = FormatString(u"打印任务已被挂起，在打印机 “%s” 的队列中等待放行后打印。", printer);
        return look;
    case IPP_JSTATE_STOPPED:
    case IPP_JSTATE_CANCELED:
    case IPP_JSTATE_ABORTED:
        look.state = XJobState::Failed;
        look.message = CupsJobFailureText(printer, state, cupsMessage, started, pages, jobPages);
        return look;
    default:
        break;
    }
    // pending or printing: it waits as long as its printer is paused or cannot be reached, and
    // prints once the printer is resumed or back
    XPrinterState queue = QueueState(printer);
    queue.unreachable = queue.unreachable || CupsSaysUnreachable(cupsMessage);
    const QStringList texts = PrinterStateTexts(queue);
    const bool stopped = std::any_of(reasons.begin(), reasons.end(),
                                     [](const QString& r) { return r.startsWith(QLatin1String("printer-stopped")); });
    if (stopped || texts.contains(QStringLiteral("暂停"))) {
        look.state = XJobState::Waits;
        look.message = FormatString(u"打印机 “%s” 已暂停，打印任务在队列中等待，打印机恢复后打印。", printer);
    } else if (texts.contains(QStringLiteral("脱机"))) {
        look.state = XJobState::Waits;
        look.offline = true;
        look.message = FormatString(u"打印机 “%s” 脱机，打印任务在队列中等待，打印机联机后打印。", printer);
    }
    return look;
}

} // namespace

// The jobs the catalog follows, looked at in turn on a thread of their own. On the desktop each
// has a window the user may dismiss: it shows what the job waits for and can cancel it.
class XCupsJobFollower
{
public:
    struct Job
    {
        QString printer, title;
        int id = 0;
        int pages = 0; // in all, copies included; 0 when not known
        XJobFollow follow;
        QString waits;            // what it was last said to wait for
        bool offlineSeen = false; // the look before found its printer unreachable
        std::atomic<bool> canceled{false};
        QPointer<QProgressDialog> window; // used on the UI thread only
        std::chrono::steady_clock::time_point since = std::chrono::steady_clock::now();
    };

    ~XCupsJobFollower() { Stop(); }

    // Judges the job as CUPS took it and follows it unless it is done.
    XJobState Add(const std::shared_ptr<Job>& job, QString& message)
    {
        XJobLook look = LookAtJob(job->printer, job->id, job->pages);
        Judge(*job, look);
        const bool window = IsUiThread() && qobject_cast<QApplication*>(QCoreApplication::instance());
        // Without a window to tell it later (a phone's print), the answer is all the caller
        // hears: it waits a few seconds for CUPS to show where the job stands, done or waiting.
        // A printer that cannot be reached is known only once its connection gave up trying,
        // seconds after the job began, and by no sign that it was reached, so a job that is
        // still printing is answered as such only then.
        if (!window) {
            const auto until = std::chrono::steady_clock::now() + kSettleAnswer;
            while (look.state == XJobState::Printing) {
                if (std::chrono::steady_clock::now() >= until)
                    break;
                std::this_thread::sleep_for(kLookSoon);
                look = LookAtJob(job->printer, job->id, job->pages);
                Judge(*job, look);
            }
        }
        message = look.message;
        if (look.state == XJobState::Printed || look.state == XJobState::Failed)
            return look.state;
        job->waits = look.state == XJobState::Waits ? look.message : QString();
        if (window)
            OpenWindow(job);
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(job);
        m_added = true;
        if (!m_thread.joinable()) {
            m_stop = false;
            m_thread = std::thread([this] { Run(); });
        }
        m_wake.notify_one();
        return look.state;
    }

    int Rounds() const { return m_rounds; }

    void Stop()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
            m_wake.notify_one();
        }
        if (m_thread.joinable())
            m_thread.join();
        std::lock_guard lock(m_mutex);
        for (const std::shared_ptr<Job>& job : m_jobs)
            CloseWindow(job);
        m_jobs.clear();
    }

private:
    // How often a job just sent is looked at, and how long an answer may wait to know more.
    static constexpr std::chrono::milliseconds kLookSoon{250};
    static constexpr std::chrono::seconds kSettleAnswer{10};

    // A printer found unreachable once may be only connecting: it counts from the second look.
    static void Judge(Job& job, XJobLook& look)
    {
        const bool offline = look.offline;
        if (offline && !job.offlineSeen) {
            look.state = XJobState::Printing;
            look.message.clear();
        }
        job.offlineSeen = offline;
        if (look.state == XJobState::Failed && job.canceled)
            look.message = FormatString(u"已取消打印机 “%s” 上的打印任务，本次打印未记录。", job.printer);
    }

    void Run()
    {
        std::unique_lock lock(m_mutex);
        while (!m_stop) {
            const std::vector<std::shared_ptr<Job>> jobs = m_jobs;
            m_added = false;
            lock.unlock();
            std::vector<std::shared_ptr<Job>> done;
            bool young = false;
            for (const std::shared_ptr<Job>& job : jobs) {
                XJobLook look = LookAtJob(job->printer, job->id, job->pages);
                Judge(*job, look);
                if (look.state == XJobState::Printed || look.state == XJobState::Failed) {
                    done.push_back(job);
                    CloseWindow(job);
                    job->follow(look.state, look.message);
                    continue;
                }
                young = young || std::chrono::steady_clock::now() - job->since < std::chrono::seconds(30);
                const QString waits = look.state == XJobState::Waits ? look.message : QString();
                if (waits != job->waits) {
                    job->waits = waits;
                    ShowWaits(job);
                    if (!waits.isEmpty())
                        job->follow(XJobState::Waits, waits);
                }
            }
            ++m_rounds;
            lock.lock();
            std::erase_if(m_jobs, [&done](const std::shared_ptr<Job>& j) {
                return std::find(done.begin(), done.end(), j) != done.end();
            });
            // a job just sent is looked at often; one that waits long, now and then
            const auto pause = young ? kLookSoon : std::chrono::milliseconds(1000);
            m_wake.wait_for(lock, m_jobs.empty() ? std::chrono::hours(1) : pause, [this] { return m_stop || m_added; });
        }
    }

    static QString WindowText(const Job& job)
    {
        const QString text = FormatString(u"正在打印 “%s”，等待打印机 “%s” 完成…", job.title, job.printer);
        return job.waits.isEmpty() ? text : text + u'\n' + job.waits;
    }

    // Runs on the UI thread, when there is one, after what is queued there already.
    static void OnUiThread(std::function<void()> work)
    {
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
    }

    void OpenWindow(const std::shared_ptr<Job>& job)
    {
        auto* window = new QProgressDialog(QApplication::activeWindow());
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        window->setWindowTitle(QStringLiteral("打印"));
        // the office goes on working meanwhile; closing the window only hides it
        window->setWindowModality(Qt::NonModal);
        window->setAutoReset(false);
        window->setAutoClose(false);
        window->setRange(0, 0);
        window->setMinimumWidth(420);
        auto* cancel = new QPushButton(QStringLiteral("取消打印"), window);
        window->setCancelButton(cancel);
        window->setLabelText(WindowText(*job));
        // it shows once the job takes more than a moment
        window->setMinimumDuration(600);
        std::weak_ptr<Job> weak = job;
        QObject::connect(cancel, &QPushButton::clicked, window, [weak] {
            if (const std::shared_ptr<Job> j = weak.lock()) {
                // the job goes, so that what is recorded matches what comes out
                j->canceled = true;
                cupsCancelJob2(CUPS_HTTP_DEFAULT, j->printer.toUtf8().constData(), j->id, 0);
            }
        });
        job->window = window;
    }

    // A new wait shows the window again, even one the user dismissed.
    static void ShowWaits(const std::shared_ptr<Job>& job)
    {
        OnUiThread([job, text = WindowText(*job), waits = !job->waits.isEmpty()] {
            if (!job->window)
                return;
            job->window->setLabelText(text);
            if (waits && !job->canceled)
                job->window->show();
        });
    }

    static void CloseWindow(const std::shared_ptr<Job>& job)
    {
        OnUiThread([job] { delete job->window.data(); });
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::vector<std::shared_ptr<Job>> m_jobs;
    bool m_stop = false;
    bool m_added = false;
    std::atomic<int> m_rounds{0};
    std::thread m_thread;
};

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

QString CupsJobFailureText(const QString& printer, int jobState, const QString& cupsMessage, bool started, int pages,
                           int jobPages)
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
    // a driver may fail after its pages came out: nothing printed only when nothing began.
    // CUPS counts the pages its drivers rendered, again for each retry, not the sheets that
    // came out: never more than the job has, and said as what the printing system reports.
    QString got;
    if (pages > 0)
        got = FormatString(u"打印系统报告中断前已处理 %d 页，部分页可能未打印出来，请检查打印机输出！",
                           jobPages > 0 ? std::min(pages, jobPages) : pages);
    else if (started)
        got = QStringLiteral("可能已打印出部分内容，请检查打印机输出！");
    else
        got = QStringLiteral("没有打印出任何内容！");
    return FormatString(u"打印机 “%s” 未能打印：%s%s，%s", printer, reason.join(u'，'), CupsDetail(cupsMessage), got);
}

bool CupsSaysUnreachable(const QString& message)
{
    // what CUPS's device connections say while they try to reach a printer in vain
    static const char* const kSaid[] = {
        "The printer may not exist or is unavailable at this time.",
        "The printer is unreachable at this time.",
        "The printer is not responding.",
        "The printer did not respond.",
        "The printer is not connected.",
        "The printer is offline.",
        "Unable to locate printer \"%s\".",
        "Unable to locate printer.",
        "Waiting for printer to become available.",
    };
    // each text in every language CUPS has a catalog for, split where it names the printer
    static std::vector<std::pair<QString, QString>> said;
    static std::once_flag once;
    std::call_once(once, [] {
        const QByteArray dir = qgetenv("CUPS_LOCALEDIR");
        QStringList languages =
            QDir(dir.isEmpty() ? QStringLiteral("/usr/share/cups/locale") : QString::fromLocal8Bit(dir))
                .entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        languages.prepend(QStringLiteral("en"));
        for (const QString& language : languages) {
            cups_lang_t* lang = cupsLangGet(language.toUtf8().constData());
            for (const char* text : kSaid) {
                const QString local = QString::fromUtf8(lang ? _cupsLangString(lang, text) : text);
                const qsizetype name = local.indexOf(QLatin1String("%s"));
                said.emplace_back(name < 0 ? local : local.left(name), name < 0 ? QString() : local.mid(name + 2));
            }
        }
    });
    const QString m = message.trimmed();
    if (m.isEmpty())
        return false;
    return std::any_of(said.begin(), said.end(), [&m](const std::pair<QString, QString>& s) {
        return s.second.isNull() ? m == s.first : m.startsWith(s.first) && m.endsWith(s.second);
    });
}

XCupsPrinterCatalog::XCupsPrinterCatalog() : m_follower(std::make_unique<XCupsJobFollower>()) {}

XCupsPrinterCatalog::~XCupsPrinterCatalog() = default;

void XCupsPrinterCatalog::StopFollowing() { m_follower->Stop(); }

int XCupsPrinterCatalog::FollowRounds() const { return m_follower->Rounds(); }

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
            state.unreachable = QueueState(e.name).unreachable;
        e.states = PrinterStateTexts(state);
        // a fax queue reaches a device but prints nothing on paper here
        e.physical =
            (Option(d, "printer-type").toInt() & CUPS_PRINTER_FAX) == 0 && IsPhysicalDeviceUri(Option(d, "device-uri"));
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

XJobState XCupsPrinterCatalog::Submit(const QString& printer, const QString& pdfPath, const XPrintSettings& settings,
                                      QString& message, XJobFollow follow)
{
    message.clear();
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
        return XJobState::Failed;
    }
    auto followed = std::make_shared<XCupsJobFollower::Job>();
    followed->printer = printer;
    followed->title = settings.title;
    followed->id = job;
    followed->pages = settings.pages * std::max(1, settings.copies);
    followed->follow = follow ? std::move(follow) : [](XJobState, const QString&) {};
    return m_follower->Add(followed, message);
}
