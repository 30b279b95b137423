// Printing through a real CUPS scheduler: one started for the test in a folder of its own,
// with queues of the test's own drivers (tests/printing_dialogs/data): a file queue, an office
// laser whose driver names no custom paper range, one whose driver fails on every job, one whose
// driver fails after its pages, and a slow one whose driver works on a job until the test lets
// it print or fail. Skipped where no scheduler can start.
#include "CDBTempl.h"
#include "CXArray.h"
#include "CXItem.h"
#include "TestSupport.h"
#include "XCupsPrinterCatalog.h"

#include <gtest/gtest.h>

#include <QtCore/QDateTime>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <QtCore/QTimer>
#include <QtGui/QPainter>
#include <QtGui/QPdfWriter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QProgressDialog>
#include <QtWidgets/QPushButton>

#include <arpa/inet.h>
#include <cups/cups.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace {

bool WriteFile(const QString& path, const QByteArray& text)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
}

class CupsScheduler
{
public:
    // Empty when it runs; else why not.
    QString Start()
    {
        const QString cupsd = QStandardPaths::findExecutable(QStringLiteral("cupsd"), {QStringLiteral("/usr/sbin")});
        m_lpadmin = QStandardPaths::findExecutable(QStringLiteral("lpadmin"), {QStringLiteral("/usr/sbin")});
        if (cupsd.isEmpty() || m_lpadmin.isEmpty())
            return QStringLiteral("cupsd or lpadmin is not installed (Debian: cups)");
        if (geteuid() != 0)
            return QStringLiteral("starting a private cupsd needs root");
        const QString root = m_dir.path();
        for (const char* sub : {"spool", "cache", "log", "run", "state", "out"})
            QDir(root).mkpath(QLatin1String(sub));
        QFile::setPermissions(root + QStringLiteral("/out"), QFile::Permissions(0x7777));
        QProcess::execute(QStringLiteral("chown"), {QStringLiteral("-R"), QStringLiteral("lp"), root});
        const QByteArray r = root.toUtf8();
        m_socket = root + QStringLiteral("/run/cups.sock");
        WriteFile(root + QStringLiteral("/cupsd.conf"),
                  "Listen " + m_socket.toUtf8() +
                      "\nLogLevel warn\nWebInterface no\nDefaultAuthType None\n"
                      "<Location />\n Order allow,deny\n Allow all\n</Location>\n");
        WriteFile(root + QStringLiteral("/cups-files.conf"),
                  "ServerRoot " + r + "\nRequestRoot " + r + "/spool\nCacheDir " + r + "/cache\nStateDir " + r +
                      "/state\nTempDir " + r + "/spool\nErrorLog " + r + "/log/error_log\nAccessLog " + r +
                      "/log/access_log\nPageLog " + r +
                      "/log/page_log\nServerBin /usr/lib/cups\nDataDir /usr/share/cups\nUser lp\nGroup lp\n"
                      "Sandboxing relaxed\nFileDevice Yes\n");
        m_cupsd.start(cupsd, {QStringLiteral("-f"), QStringLiteral("-c"), root + QStringLiteral("/cupsd.conf"),
                              QStringLiteral("-s"), root + QStringLiteral("/cups-files.conf")});
        if (!m_cupsd.waitForStarted(5000))
            return QStringLiteral("cupsd did not start");
        WaitUntil([&] { return QFileInfo::exists(m_socket); });
        if (!QFileInfo::exists(m_socket))
            return QStringLiteral("cupsd did not listen");
        qputenv("CUPS_SERVER", m_socket.toUtf8());
        // the client library keeps the server of its first call and its connection to it
        cupsSetServer(m_socket.toUtf8().constData());
        return QString();
    }
    // The file queue "OfficePDF": it writes each job into the PDF folder of the submitting
    // user's home.
    QString AddPdfQueue()
    {
        const QString ppd = QStringLiteral("/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd");
        if (!QFileInfo::exists(ppd) || !QFileInfo::exists(QStringLiteral("/usr/lib/cups/backend/cups-pdf")))
            return QStringLiteral("the PDF queue is not installed (Debian: printer-driver-cups-pdf)");
        if (const passwd* pw = getpwuid(geteuid()))
            m_out = QString::fromLocal8Bit(pw->pw_dir) + QStringLiteral("/PDF");
        return AddQueue(QStringLiteral("OfficePDF"), ppd, QStringLiteral("cups-pdf:/"));
    }
    // A queue with the driver of one of the test's PPDs (a name in the data folder, or a path).
    QString AddQueue(const QString& name, const QString& ppd,
                     const QString& device = QStringLiteral("file:///dev/null"))
    {
        const QString path = ppd.contains(u'/') ? ppd : QStringLiteral(LORVAN_PRINT_DATA "/") + ppd;
        if (QProcess::execute(m_lpadmin, {QStringLiteral("-p"), name, QStringLiteral("-E"), QStringLiteral("-v"),
                                          device, QStringLiteral("-P"), path}) != 0)
            return QStringLiteral("lpadmin could not add ") + name;
        return QString();
    }
    // A queue of the slow driver (slow-laser.ppd with slow-filter): its jobs wait in the driver
    // until Release.
    QString AddSlowQueue(const QString& name) { return AddDataQueue(name, QStringLiteral("slow-laser.ppd")); }
    // A queue of a PPD of the data folder whose driver is a script there (@DATA@ in the PPD).
    QString AddDataQueue(const QString& name, const QString& ppdName)
    {
        QFile in(QStringLiteral(LORVAN_PRINT_DATA "/") + ppdName);
        const QString ppd = m_dir.filePath(ppdName);
        if (!in.open(QIODevice::ReadOnly) || !WriteFile(ppd, in.readAll().replace("@DATA@", LORVAN_PRINT_DATA)))
            return QStringLiteral("the driver could not be set up: ") + ppdName;
        return AddQueue(name, ppd);
    }
    // Lets the jobs in the slow driver go on: "print" prints them, "fail" fails them.
    void Release(const QByteArray& how)
    {
        const QString release = m_dir.filePath(QStringLiteral("release"));
        WriteFile(release + QStringLiteral(".new"), how);
        QFile::rename(release + QStringLiteral(".new"), release);
    }
    // Keeps the next jobs in the slow driver.
    void Hold() { QFile::remove(m_dir.filePath(QStringLiteral("release"))); }
    // Runs one of CUPS's queue commands (cupsreject, cupsdisable...) on a queue.
    bool Command(const char* command, const QString& queue)
    {
        const QString program = QStandardPaths::findExecutable(QLatin1String(command), {QStringLiteral("/usr/sbin")});
        return !program.isEmpty() && QProcess::execute(program, {queue}) == 0;
    }
    // Ends the scheduler, as a restart or a crash of it does.
    void Stop()
    {
        if (m_cupsd.state() != QProcess::NotRunning) {
            m_cupsd.terminate();
            m_cupsd.waitForFinished(5000);
        }
    }
    ~CupsScheduler()
    {
        Stop();
        qunsetenv("CUPS_SERVER");
        cupsSetServer(nullptr);
    }
    QString Output() const { return m_out; }

private:
    QTemporaryDir m_dir;
    QProcess m_cupsd;
    QString m_lpadmin, m_socket, m_out;
};

// A one-page A4 PDF as the program renders it.
QString WritePdf(const QTemporaryDir& dir)
{
    const QString pdf = dir.filePath(QStringLiteral("job.pdf"));
    QPdfWriter writer(pdf);
    writer.setPageSize(QPageSize(QPageSize::A4));
    QPainter p(&writer);
    p.drawText(QPointF(200, 200), QStringLiteral("CUPS test page"));
    return pdf;
}

// A local port nobody listens on: a printer there is one that is switched off.
int ClosedPort()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof(addr);
    int port = 1;
    if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&addr), len) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
        port = ntohs(addr.sin_port);
    if (fd >= 0)
        close(fd);
    return port;
}

QStringList StatesOf(XCupsPrinterCatalog& catalog, const QString& printer, int* jobs = nullptr)
{
    for (const XPrinterEntry& e : catalog.List())
        if (e.name == printer) {
            if (jobs)
                *jobs = e.jobs;
            return e.states;
        }
    return {QStringLiteral("(not listed)")};
}

// The state of the newest job of a queue (IPP_JSTATE_...); 0 when it has none.
int LastJobState(const QString& queue)
{
    cups_job_t* jobs = nullptr;
    const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue.toUtf8().constData(), 0, CUPS_WHICHJOBS_ALL);
    int id = 0, state = 0;
    for (int i = 0; i < n; ++i)
        if (jobs[i].id > id) {
            id = jobs[i].id;
            state = jobs[i].state;
        }
    cupsFreeJobs(n, jobs);
    return state;
}

// A job submitted with what its follower hears: the answer of Submit, then the news.
struct XFollowed
{
    XJobState answer = XJobState::Failed;
    QString said;
    std::mutex mutex;
    QList<std::pair<XJobState, QString>> news;

    XJobFollow Follow()
    {
        return [this](XJobState state, const QString& message) {
            std::lock_guard lock(mutex);
            news.append({state, message});
        };
    }
    // How the job ended: at once, or as its follower heard; Printing while it has not.
    std::pair<XJobState, QString> End()
    {
        if (answer == XJobState::Printed || answer == XJobState::Failed)
            return {answer, said};
        std::lock_guard lock(mutex);
        for (const auto& n : news)
            if (n.first == XJobState::Printed || n.first == XJobState::Failed)
                return n;
        return {XJobState::Printing, QString()};
    }
    // What it was said to wait for, at once and since.
    QString Waits()
    {
        std::lock_guard lock(mutex);
        QStringList waits;
        if (answer == XJobState::Waits)
            waits << said;
        for (const auto& n : news)
            if (n.first == XJobState::Waits)
                waits << n.second;
        return waits.join(u'\n');
    }
};

// Submits and waits until the job ended (or for `until` instead); Printing when it did not.
std::pair<XJobState, QString> PrintAndWait(XCupsPrinterCatalog& catalog, XFollowed& job, const QString& printer,
                                           const QString& pdf, const XPrintSettings& settings)
{
    job.answer = catalog.Submit(printer, pdf, settings, job.said, job.Follow());
    WaitUntil([&] { return job.End().first != XJobState::Printing; });
    return job.End();
}

// WaitUntil with the UI thread's events handled meanwhile.
bool PumpUntil(const std::function<bool()>& condition)
{
    return WaitUntil([&] {
        QCoreApplication::processEvents();
        return condition();
    });
}

// The window that shows a followed job on the desktop; null while none is open.
QProgressDialog* PrintWaitWindow()
{
    for (QWidget* w : QApplication::allWidgets())
        if (auto* wait = qobject_cast<QProgressDialog*>(w); wait && wait->isVisible())
            return wait;
    return nullptr;
}

} // namespace

namespace {

TEST(CupsPrinting, QueuesAPdfOnARealScheduler)
{
    CupsScheduler cups;
    if (QString why = cups.Start(); !why.isEmpty() || !(why = cups.AddPdfQueue()).isEmpty())
        GTEST_SKIP() << why.toStdString();
    XCupsPrinterCatalog catalog;
    const QList<XPrinterEntry> printers = catalog.List();
    ASSERT_EQ(printers.size(), 1);
    EXPECT_EQ(printers[0].name, QStringLiteral("OfficePDF"));
    EXPECT_FALSE(printers[0].physical); // a file queue
    EXPECT_TRUE(printers[0].states.isEmpty());
    XPrinterCaps caps;
    EXPECT_TRUE(catalog.Capabilities(QStringLiteral("OfficePDF"), caps));
    EXPECT_FALSE(catalog.Capabilities(QStringLiteral("NoSuchPrinter"), caps));

    QTemporaryDir dir;
    const QString pdf = WritePdf(dir);
    XPrintSettings settings;
    // a title of its own finds this job's file among earlier ones
    settings.title = QStringLiteral("LorvanTest%1").arg(QDateTime::currentMSecsSinceEpoch());
    settings.copies = 2;
    QString error;
    ASSERT_NE(catalog.Submit(QStringLiteral("OfficePDF"), pdf, settings, error, {}), XJobState::Failed)
        << error.toStdString();
    QByteArray out;
    for (QDeadlineTimer patience(kPatience); out.isEmpty() && !patience.hasExpired();) {
        QThread::msleep(100);
        for (const QFileInfo& file : QDir(cups.Output()).entryInfoList({settings.title + u'*'}, QDir::Files)) {
            QFile f(file.filePath());
            if (f.open(QIODevice::ReadOnly) && f.size() > 0) {
                out = f.readAll();
                f.remove();
            }
        }
    }
    EXPECT_TRUE(out.startsWith("%PDF")) << out.left(20).toStdString();
    EXPECT_EQ(catalog.Submit(QStringLiteral("NoSuchPrinter"), pdf, settings, error, {}), XJobState::Failed);
    EXPECT_FALSE(error.isEmpty());
}

// CUPS's Generic PCL and many copier drivers list their papers but name no custom paper range:
// their largest paper is the largest they list, so A4 prints without a question and a template
// check keeps it.
TEST(CupsPrinting, DriverWithoutCustomPaperRangeHasItsListedPapersAsLargest)
{
    CupsScheduler cups;
    if (QString why = cups.Start();
        !why.isEmpty() || !(why = cups.AddQueue("OfficeLaser", "office-laser.ppd")).isEmpty())
        GTEST_SKIP() << why.toStdString();
    XCupsPrinterCatalog catalog;
    XPrinterCaps caps;
    ASSERT_TRUE(catalog.Capabilities(QStringLiteral("OfficeLaser"), caps));
    // US Legal, 612 x 1008 pt, is its largest paper
    EXPECT_EQ(caps.maxWidth, 2160);
    EXPECT_EQ(caps.maxLength, 3560);
    EXPECT_FALSE(caps.color);

    XPrinterCatalog* previous = SetPrinterCatalog(&catalog);
    const struct
    {
        int paper;
        double width, length;
        bool warned;
    } cases[] = {
        {kPaperA4, 210, 297, false}, {(2100 << 16) | 1480, 148, 210, false}, {(4200 << 16) | 2970, 216, 356, true}};
    for (const auto& c : cases) {
        CDBTempl t;
        t.m_strName = QStringLiteral("收据");
        t.m_templ = "{\\rtf1 x}";
        t.m_strPrinter = QStringLiteral("OfficeLaser");
        t.m_nPaperID = c.paper;
        t.m_fPaperWidth = (c.paper & 0xFFFF) / 10.0;
        t.m_fPaperLength = (c.paper >> 16) / 10.0;
        t.Validate(nullptr, false);
        EXPECT_EQ(t.GetStatusText().contains(QStringLiteral("纸张尺寸")), c.warned) << t.GetStatusText().toStdString();
        EXPECT_DOUBLE_EQ(t.m_fPaperWidth, c.width);
        EXPECT_DOUBLE_EQ(t.m_fPaperLength, c.length);
    }
    SetPrinterCatalog(previous);

    QTemporaryDir dir;
    XPrintSettings a4;
    a4.title = QStringLiteral("A4");
    XFollowed job;
    EXPECT_EQ(PrintAndWait(catalog, job, QStringLiteral("OfficeLaser"), WritePdf(dir), a4).first, XJobState::Printed)
        << job.End().second.toStdString();
}

// A job CUPS took is followed until it printed or failed: a driver that fails is said, in the
// program's words with CUPS's reason and how far the job got, and the queue then shows its
// stopped job; a refusing and a paused printer each show as what they are, and a job on a paused
// printer stays queued, to print later.
TEST(CupsPrinting, FollowsTheJobAndShowsTheQueuesRealState)
{
    CupsScheduler cups;
    QString why = cups.Start();
    for (const auto& [queue, ppd] :
         {std::pair{"OfficeLaser", "office-laser.ppd"}, {"FailingLaser", "failing-laser.ppd"}})
        if (why.isEmpty())
            why = cups.AddQueue(queue, ppd);
    if (why.isEmpty())
        why = cups.AddDataQueue("LateFailing", "late-failing-laser.ppd");
    if (!why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    XCupsPrinterCatalog catalog;
    QTemporaryDir dir;
    const QString pdf = WritePdf(dir);
    XPrintSettings settings;
    settings.title = QStringLiteral("收据");
    QString error;

    {
        XFollowed job;
        const auto [end, said] = PrintAndWait(catalog, job, QStringLiteral("FailingLaser"), pdf, settings);
        EXPECT_EQ(end, XJobState::Failed);
        EXPECT_TRUE(
            said.startsWith(QStringLiteral("打印机 “FailingLaser” 未能打印：打印机驱动程序出错，打印任务已被停止")))
            << said.toStdString();
        EXPECT_TRUE(said.contains(QStringLiteral("Filter failed"))) << said.toStdString();
        // the driver began on it: part of it may be out
        EXPECT_TRUE(said.endsWith(QStringLiteral("可能已打印出部分内容，请检查打印机输出！"))) << said.toStdString();
    }
    int jobs = 0;
    EXPECT_EQ(StatesOf(catalog, QStringLiteral("FailingLaser"), &jobs), QStringList{QStringLiteral("错误")});
    EXPECT_EQ(jobs, 1);
    {
        // a driver that fails after its pages: how far it got, never that nothing printed; it
        // counts two pages of this one-page job, and no more pages are said than the job has
        XFollowed job;
        XPrintSettings onePage = settings;
        onePage.pages = 1;
        const auto [end, said] = PrintAndWait(catalog, job, QStringLiteral("LateFailing"), pdf, onePage);
        EXPECT_EQ(end, XJobState::Failed);
        EXPECT_TRUE(said.contains(QStringLiteral("打印系统报告中断前已处理 1 页，部分页可能未打印出来")))
            << said.toStdString();
        EXPECT_FALSE(said.contains(QStringLiteral("没有打印出任何内容"))) << said.toStdString();
    }
    {
        XFollowed job;
        EXPECT_EQ(PrintAndWait(catalog, job, QStringLiteral("OfficeLaser"), pdf, settings).first, XJobState::Printed)
            << job.End().second.toStdString();
    }
    EXPECT_EQ(StatesOf(catalog, QStringLiteral("OfficeLaser")), QStringList());

    ASSERT_TRUE(cups.Command("cupsreject", QStringLiteral("OfficeLaser")));
    EXPECT_EQ(StatesOf(catalog, QStringLiteral("OfficeLaser")), QStringList{QStringLiteral("不可用")});
    EXPECT_EQ(catalog.Submit(QStringLiteral("OfficeLaser"), pdf, settings, error, {}), XJobState::Failed);
    EXPECT_TRUE(error.startsWith(QStringLiteral("打印机 “OfficeLaser” 未能打印：打印机拒绝接收新的打印任务（")))
        << error.toStdString();
    EXPECT_EQ(catalog.Submit(QStringLiteral("NoSuchPrinter"), pdf, settings, error, {}), XJobState::Failed);
    EXPECT_TRUE(error.contains(QStringLiteral("打印机不存在或已被删除"))) << error.toStdString();

    ASSERT_TRUE(cups.Command("cupsaccept", QStringLiteral("OfficeLaser")));
    ASSERT_TRUE(cups.Command("cupsdisable", QStringLiteral("OfficeLaser")));
    XFollowed paused;
    paused.answer = catalog.Submit(QStringLiteral("OfficeLaser"), pdf, settings, paused.said, paused.Follow());
    EXPECT_EQ(paused.answer, XJobState::Waits);
    EXPECT_TRUE(paused.said.contains(QStringLiteral("已暂停"))) << paused.said.toStdString();
    EXPECT_EQ(StatesOf(catalog, QStringLiteral("OfficeLaser"), &jobs), QStringList{QStringLiteral("暂停")});
    EXPECT_EQ(jobs, 1);
    // resumed, it prints, and only then is it known as printed
    ASSERT_TRUE(cups.Command("cupsenable", QStringLiteral("OfficeLaser")));
    EXPECT_TRUE(WaitUntil([&] { return paused.End().first == XJobState::Printed; }))
        << paused.End().second.toStdString();
}

// A printer switched off, unplugged or whose address is gone is known as such whatever language
// the desktop speaks: its job waits for it and its queue says it is not reached (a USB printer
// that is not there, a network printer on a port nobody answers, one whose host name does not
// resolve), and none of these jobs is taken as printed.
TEST(CupsPrinting, AnUnreachablePrinterIsKnownInAnyLanguage)
{
    CupsScheduler cups;
    QString why = cups.Start();
    const QStringList devices = {QStringLiteral("usb://Nobody/Printer?serial=1"),
                                 QStringLiteral("socket://127.0.0.1:%1").arg(ClosedPort()),
                                 QStringLiteral("socket://no-such-host.invalid:9100")};
    // queues of their own for each language, so that no queue keeps what another job said
    const char* const languages[] = {"C", "zh_CN.UTF-8"};
    const auto queue = [](int device, int language) {
        return QStringLiteral("%1%2").arg(QStringList{"Usb", "Off", "NoHost"}[device]).arg(language);
    };
    for (int language = 0; language < 2; ++language)
        for (int i = 0; i < devices.size() && why.isEmpty(); ++i)
            why = cups.AddQueue(queue(i, language), QStringLiteral("office-laser.ppd"), devices[i]);
    if (!why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    QTemporaryDir dir;
    const QString pdf = WritePdf(dir);
    XPrintSettings settings;
    settings.title = QStringLiteral("签到表");
    XCupsPrinterCatalog catalog;
    for (int language = 0; language < 2; ++language) {
        std::vector<std::unique_ptr<XFollowed>> jobs;
        // CUPS's device connections speak the language of the desktop that sent the job; a
        // thread takes the desktop's language as it first asks CUPS
        const QByteArray was = qgetenv("LC_ALL");
        qputenv("LC_ALL", languages[language]);
        std::thread desktop([&] {
            for (int i = 0; i < devices.size(); ++i) {
                jobs.push_back(std::make_unique<XFollowed>());
                XFollowed& job = *jobs.back();
                job.answer = catalog.Submit(queue(i, language), pdf, settings, job.said, job.Follow());
            }
        });
        desktop.join();
        qputenv("LC_ALL", was);
        for (int i = 0; i < devices.size(); ++i) {
            XFollowed& job = *jobs[i];
            const std::string name = queue(i, language).toStdString();
            EXPECT_NE(job.answer, XJobState::Failed) << job.said.toStdString();
            EXPECT_TRUE(WaitUntil([&] { return job.Waits().contains(QStringLiteral("脱机")); }))
                << name << ": " << job.Waits().toStdString();
            EXPECT_TRUE(WaitUntil([&] {
                return StatesOf(catalog, queue(i, language)) == QStringList{QStringLiteral("脱机")};
            })) << name
                << ": " << StatesOf(catalog, queue(i, language)).join(u',').toStdString();
            EXPECT_EQ(job.End().first, XJobState::Printing) << name;
        }
    }
    catalog.StopFollowing();
}

// A phone's print hears nothing after its answer: to a printer that cannot be reached (a USB
// printer unplugged) the answer itself says the job waits, as the desk's window does, both for
// the first job and for one queued behind it. A queue behind CUPS's retrying wrapper is a real
// printer the phone is offered.
TEST(CupsPrinting, APrintOffTheDesktopIsAnsweredThatItWaitsForAPrinterNotReached)
{
    CupsScheduler cups;
    QString why = cups.Start();
    if (why.isEmpty())
        why = cups.AddQueue(QStringLiteral("Unplugged"), QStringLiteral("office-laser.ppd"),
                            QStringLiteral("usb://Nobody/Printer?serial=2"));
    if (why.isEmpty())
        why = cups.AddQueue(QStringLiteral("Wrapped"), QStringLiteral("office-laser.ppd"),
                            QStringLiteral("beh:/1/3/5/socket://127.0.0.1:%1").arg(ClosedPort()));
    if (!why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    QTemporaryDir dir;
    const QString pdf = WritePdf(dir);
    XPrintSettings settings;
    settings.title = QStringLiteral("收据");
    XCupsPrinterCatalog catalog;
    for (int i = 0; i < 2; ++i) {
        XFollowed job;
        std::thread phone(
            [&] { job.answer = catalog.Submit(QStringLiteral("Unplugged"), pdf, settings, job.said, job.Follow()); });
        phone.join();
        EXPECT_EQ(job.answer, XJobState::Waits) << "job " << i;
        EXPECT_EQ(job.said, QStringLiteral("打印机 “Unplugged” 脱机，打印任务在队列中等待，打印机联机后打印。"))
            << "job " << i;
    }
    catalog.StopFollowing();
    CXArray printers(nullptr, true);
    XPrinterCatalog* previous = SetPrinterCatalog(&catalog);
    GetPrinterList(printers, true);
    SetPrinterCatalog(previous);
    QStringList names;
    for (const CXItem* p : printers)
        names << p->m_strName;
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("Unplugged"), QStringLiteral("Wrapped")}));
}

// A scheduler with the slow driver's queue "SlowLaser" and a sign-in sheet to print on it.
class CupsSlowDriver : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (QString why = cups.Start(); !why.isEmpty() || !(why = cups.AddSlowQueue("SlowLaser")).isEmpty())
            GTEST_SKIP() << why.toStdString();
        pdf = WritePdf(dir);
        settings.title = QStringLiteral("签到表");
    }

    CupsScheduler cups;
    XCupsPrinterCatalog catalog;
    QTemporaryDir dir;
    QString pdf;
    XPrintSettings settings;
};

// Submitting answers while the job's driver still works on it (a phone's request is held a few
// seconds at most, the desk not at all); what the driver comes to, however late, is heard by the
// job's follower: printed, or failed and said.
TEST_F(CupsSlowDriver, AJobIsAnsweredAtOnceAndFollowedUntilItsDriverIsDone)
{
    const struct
    {
        const char* release;
        XJobState end;
        const char16_t* said;
        int finally;
    } cases[] = {
        {"print", XJobState::Printed, u"", IPP_JSTATE_COMPLETED},
        {"fail", XJobState::Failed, u"打印机 “SlowLaser” 未能打印：打印机驱动程序出错，打印任务已被停止",
         IPP_JSTATE_STOPPED},
    };
    for (const auto& c : cases) {
        cups.Hold();
        XFollowed job;
        std::thread connection(
            [&] { job.answer = catalog.Submit(QStringLiteral("SlowLaser"), pdf, settings, job.said, job.Follow()); });
        connection.join();
        // answered while the driver holds the job
        EXPECT_EQ(job.answer, XJobState::Printing) << job.said.toStdString();
        EXPECT_TRUE(WaitUntil([] { return LastJobState(QStringLiteral("SlowLaser")) == IPP_JSTATE_PROCESSING; }));
        EXPECT_EQ(job.End().first, XJobState::Printing);
        cups.Release(c.release);
        EXPECT_TRUE(WaitUntil([&] { return job.End().first != XJobState::Printing; }));
        const auto [end, message] = job.End();
        EXPECT_EQ(end, c.end) << c.release << ": " << message.toStdString();
        const QString said = QString::fromUtf16(c.said);
        EXPECT_EQ(message.left(said.size()), said) << message.toStdString();
        EXPECT_TRUE(WaitUntil([&] { return LastJobState(QStringLiteral("SlowLaser")) == c.finally; }))
            << LastJobState(QStringLiteral("SlowLaser"));
    }

    // a scheduler gone while the job is followed tells nothing of it: not taken as printed
    cups.Hold();
    XFollowed job;
    job.answer = catalog.Submit(QStringLiteral("SlowLaser"), pdf, settings, job.said, job.Follow());
    EXPECT_TRUE(WaitUntil([] { return LastJobState(QStringLiteral("SlowLaser")) == IPP_JSTATE_PROCESSING; }));
    cups.Stop();
    const int rounds = catalog.FollowRounds();
    EXPECT_TRUE(WaitUntil([&] { return catalog.FollowRounds() >= rounds + 2; }));
    catalog.StopFollowing();
    EXPECT_EQ(job.End().first, XJobState::Printing) << job.End().second.toStdString();
}

// On the desktop the print returns at once and the office goes on working; a window the user
// may dismiss shows the job while its driver works on it: dismissed, the job still prints and is
// heard as printed; its button cancels the job, which is then not taken as printed.
TEST_F(CupsSlowDriver, TheDesktopShowsTheWaitAndMayCancelTheJob)
{
    const struct
    {
        const char* act;
        XJobState end;
        const char16_t* said;
        int finally;
    } cases[] = {
        {"print", XJobState::Printed, u"", IPP_JSTATE_COMPLETED},
        {"dismiss", XJobState::Printed, u"", IPP_JSTATE_COMPLETED},
        {"cancel", XJobState::Failed, u"已取消打印机 “SlowLaser” 上的打印任务，本次打印未记录。", IPP_JSTATE_CANCELED},
    };
    for (const auto& c : cases) {
        cups.Hold();
        XFollowed job;
        job.answer = catalog.Submit(QStringLiteral("SlowLaser"), pdf, settings, job.said, job.Follow());
        EXPECT_EQ(job.answer, XJobState::Printing) << job.said.toStdString();
        // the window comes once the job takes more than a moment, and holds nobody
        EXPECT_TRUE(PumpUntil([] { return PrintWaitWindow() != nullptr; }));
        QProgressDialog* wait = PrintWaitWindow();
        ASSERT_NE(wait, nullptr);
        EXPECT_FALSE(wait->isModal());
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_TRUE(wait->labelText().startsWith(QStringLiteral("正在打印 “签到表”，等待打印机 “SlowLaser” 完成")))
            << wait->labelText().toStdString();
        if (QLatin1String(c.act) == QLatin1String("cancel")) {
            wait->findChild<QPushButton*>()->click();
        } else {
            if (QLatin1String(c.act) == QLatin1String("dismiss")) {
                wait->close();
                EXPECT_EQ(PrintWaitWindow(), nullptr);
            }
            cups.Release("print");
        }
        EXPECT_TRUE(PumpUntil([&] { return job.End().first != XJobState::Printing; }));
        EXPECT_EQ(job.End().first, c.end) << job.End().second.toStdString();
        EXPECT_EQ(job.End().second, QString::fromUtf16(c.said));
        EXPECT_TRUE(PumpUntil([] { return PrintWaitWindow() == nullptr; }));
        EXPECT_TRUE(WaitUntil([&] { return LastJobState(QStringLiteral("SlowLaser")) == c.finally; }))
            << LastJobState(QStringLiteral("SlowLaser"));
    }
}

TEST(CupsPrinting, PrinterStateTexts)
{
    const struct
    {
        XPrinterState state;
        QStringList texts;
    } cases[] = {
        {{3, {QStringLiteral("none")}, true, 0, false}, {}},
        {{3, {}, false, 0, false}, {QStringLiteral("不可用")}},
        {{3, {}, true, 2, false}, {QStringLiteral("错误")}},
        {{5, {QStringLiteral("paused")}, false, 1, false},
         {QStringLiteral("错误"), QStringLiteral("不可用"), QStringLiteral("暂停")}},
        {{4, {QStringLiteral("toner-low-report")}, true, 0, false},
         {QStringLiteral("正在打印"), QStringLiteral("墨不足")}},
        {{4, {}, true, 0, true}, {QStringLiteral("脱机")}},
        {{4, {QStringLiteral("connecting-to-device")}, true, 0, false}, {QStringLiteral("脱机")}},
        {{4, {QStringLiteral("timed-out-report")}, true, 0, false}, {QStringLiteral("脱机")}},
        {{4, {QStringLiteral("offline-report"), QStringLiteral("media-empty-error")}, true, 0, false},
         {QStringLiteral("脱机"), QStringLiteral("缺纸")}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PrinterStateTexts(c.state), c.texts) << c.texts.join(u',').toStdString();
}

// What CUPS's device connections say of a printer they cannot reach is known in each of CUPS's
// languages; what they say while printing is not taken for it.
TEST(CupsPrinting, UnreachableSaidInAnyLanguage)
{
    const struct
    {
        const char16_t* message;
        bool unreachable;
    } cases[] = {
        {u"The printer may not exist or is unavailable at this time.", true},
        {u"打印机暂时不存在或不可用。", true},
        {u"正在等待打印机变得可用。", true},
        {u"Waiting for printer to become available.", true},
        {u"无法定位打印机“printer.office.invalid”。", true},
        {u"Unable to locate printer \"printer.office.invalid\".", true},
        {u"Sending data to printer.", false},
        {u"正在打印第 1 页", false},
        {u"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CupsSaysUnreachable(QString::fromUtf16(c.message)), c.unreachable)
            << QString::fromUtf16(c.message).toStdString();
}

// A queue counts as a real printer by the connection it prints through: any but those writing
// files, a retrying wrapper judged by what it wraps.
TEST(CupsPrinting, PhysicalDeviceUris)
{
    const struct
    {
        const char* uri;
        bool physical;
    } cases[] = {
        {"usb://EPSON/LQ-630K?serial=1", true},
        {"socket://192.168.1.20:9100", true},
        {"http://printer.local:631/ipp/print", true},
        {"smb://office/laser", true},
        {"mybackend:/1", true},
        {"beh:/1/3/5/socket://192.168.1.20:9100", true},
        {"beh://0/10/60/ipp://printer.local/ipp/print", true},
        {"file:///dev/null", false},
        {"cups-pdf:/", false},
        {"beh:/1/3/5/file:///tmp/out", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsPhysicalDeviceUri(QLatin1String(c.uri)), c.physical) << c.uri;
}

// A failed job says how far it got: the pages CUPS counts as done, else whether it began at all.
TEST(CupsPrinting, AFailedJobSaysHowFarItGot)
{
    const struct
    {
        bool started;
        int pages, jobPages;
        const char16_t* ends;
    } cases[] = {
        {false, -1, 0, u"，没有打印出任何内容！"},
        {true, -1, 2, u"，可能已打印出部分内容，请检查打印机输出！"},
        {true, 0, 2, u"，可能已打印出部分内容，请检查打印机输出！"},
        // CUPS counts what its drivers rendered, once more for each retry: never more than the job has
        {true, 3, 0, u"，打印系统报告中断前已处理 3 页，部分页可能未打印出来，请检查打印机输出！"},
        {true, 1, 2, u"，打印系统报告中断前已处理 1 页，部分页可能未打印出来，请检查打印机输出！"},
        {true, 4, 2, u"，打印系统报告中断前已处理 2 页，部分页可能未打印出来，请检查打印机输出！"},
    };
    for (const auto& c : cases) {
        const QString text = CupsJobFailureText(QStringLiteral("Dot"), IPP_JSTATE_STOPPED,
                                                QStringLiteral("Filter failed"), c.started, c.pages, c.jobPages);
        EXPECT_TRUE(text.startsWith(
            QStringLiteral("打印机 “Dot” 未能打印：打印机驱动程序出错，打印任务已被停止（Filter failed）")))
            << text.toStdString();
        EXPECT_TRUE(text.endsWith(QString::fromUtf16(c.ends))) << text.toStdString();
    }
    EXPECT_TRUE(CupsJobFailureText(QStringLiteral("Dot"), IPP_JSTATE_COMPLETED, QString(), true, 2).isEmpty());
}

TEST(CupsPrinting, JobOptions)
{
    XPrintSettings s;
    s.copies = 3;
    s.duplex = 2;
    s.color = true;
    s.paperWidth = 210;
    s.paperLength = 297;
    s.landscape = true;
    const auto options = CupsJobOptions(s);
    const QList<QPair<QByteArray, QByteArray>> expected = {{"copies", "3"},
                                                           {"sides", "two-sided-short-edge"},
                                                           {"print-color-mode", "color"},
                                                           {"media", "Custom.210x297mm"},
                                                           {"orientation-requested", "4"}};
    EXPECT_EQ(options, expected);
}

} // namespace
