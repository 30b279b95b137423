// Print jobs: printer lookup and choice, the template's checks, the queued PDF and its
// settings, and the print log written only for a print that happened.
#include "CDBCollect.h"
#include "CFakeAppServices.h"
#include "CXPrintTask.h"
#include "FormatString.h"
#include "PrintTestSupport.h"
#include "QueryKeys.h"
#include "TestSupport.h"
#include "XPdfFileCatalog.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QTemporaryDir>

#include <thread>

namespace {

class ScriptedUi : public XPrintTaskUi
{
public:
    bool ChoosePrinter(QString& printer) override
    {
        ++chooserShown;
        printer = choice;
        return !choice.isEmpty();
    }
    bool ConfirmWarnings(const QString&, const QString& text) override
    {
        warnings << text;
        return confirm;
    }
    void ShowError(const QString&, const QString& text) override { errors << text; }
    bool ShowPreview(std::unique_ptr<CXPrintView> view, const QString&) override
    {
        previewPages = view->GetPageCount();
        return true;
    }
    bool PrintToFile(CXPrintView& view, const QString& docTitle) override
    {
        if (file.isEmpty())
            return false;
        return view.WritePdf(file, docTitle);
    }
    QString choice;
    QString file; // the file the file printer writes; empty: the user cancels
    bool confirm = true;
    int chooserShown = 0;
    int previewPages = -1;
    QStringList warnings, errors;
};

class PrintJob : public PrintSchoolTest
{
protected:
    void SetUp() override
    {
        PrintSchoolTest::SetUp();
        m_catalog = std::make_unique<XPdfFileCatalog>(m_out.path());
        m_templ = BuiltIn(450, MDU_COLLECT);
        m_collect = ReadCollect(m_school.c1);
    }
    void TearDown() override
    {
        m_catalog.reset();
        PrintSchoolTest::TearDown();
    }
    static std::unique_ptr<CDBCollect> ReadCollect(int id)
    {
        CXArray items(nullptr, false);
        CXMap query;
        query.SetText(QKEY_IDS, QString::number(id));
        EXPECT_TRUE(FindModule(MDU_COLLECT)->QueryItems(items, query, false, true));
        return std::unique_ptr<CDBCollect>(static_cast<CDBCollect*>(items.GetAt(0)));
    }
    int PrintRows() const
    {
        return QueryText(FormatString(u"SELECT COUNT(*) FROM TB_OPERLOG WHERE TypeID=%d AND MduID=%d AND ItemID=%d",
                                      OPER_PRT, MDU_COLLECT, m_school.c1))
            .toInt();
    }
    bool Print(ScriptedUi* ui, bool preview = false)
    {
        return CXPrintTask(m_templ.get(), m_collect.get(), false, preview, &FixtureUser(), ui).Run();
    }

    QTemporaryDir m_out;
    std::unique_ptr<XPdfFileCatalog> m_catalog;
    std::unique_ptr<CDBTempl> m_templ;
    std::unique_ptr<CDBCollect> m_collect;
};

TEST_F(PrintJob, PrintsOnThePrinterNamedInAnyCaseAndLogsIt)
{
    m_templ->m_strPrinter = QStringLiteral("office LASER");
    m_templ->m_nPrintCopies = 3;
    m_templ->m_nPrintDuplex = 1;
    ScriptedUi ui;
    ASSERT_TRUE(Print(&ui));
    EXPECT_EQ(ui.chooserShown, 0);
    ASSERT_EQ(m_catalog->jobs.size(), 1);
    const XPrintSettings& s = m_catalog->jobs[0].settings;
    EXPECT_EQ(s.copies, 3);
    EXPECT_EQ(s.duplex, 0); // one sheet: no duplex whatever the template asks
    EXPECT_EQ(s.pages, 1);  // how many pages the job has, against what the spooler claims it did
    EXPECT_EQ(s.title, QStringLiteral("普通收据T260001"));
    EXPECT_NEAR(s.paperWidth, 210.0, 0.01);
    EXPECT_TRUE(PdfText(m_catalog->jobs[0].pdf).contains(QStringLiteral("T260001")));
    EXPECT_EQ(PrintRows(), 1);
    // the job changed only its copy of the template
    EXPECT_EQ(m_templ->m_strPrinter, QStringLiteral("Office Laser"));
}

TEST_F(PrintJob, FailedPrintIsReportedNotLogged)
{
    m_templ->m_strPrinter = QStringLiteral("Office Laser");
    m_catalog->m_fail = true;
    ScriptedUi ui;
    ErrorCapture errors;
    EXPECT_FALSE(Print(&ui));
    ASSERT_EQ(errors.reports.size(), 1u);
    EXPECT_EQ(errors.reports[0].message, QStringLiteral("打印机脱机"));
    EXPECT_EQ(PrintRows(), 0);
}

// A job the printer took but that waits (a paused or switched-off printer) is said to wait and
// logged only when the printer completes it, on the desk's own thread, after the print returned;
// one that fails meanwhile is reported then, and not logged.
TEST_F(PrintJob, AWaitingJobIsLoggedWhenItPrintsAndAFailureSaidWhenItHappens)
{
    m_templ->m_strPrinter = QStringLiteral("Office Laser");
    m_catalog->m_waits = QStringLiteral("打印机 “Office Laser” 脱机，打印任务在队列中等待，打印机联机后打印。");
    CFakeAppServices& app = CFakeAppServices::Installed();
    app.expectPrompts = true;
    ScriptedUi ui;
    ASSERT_TRUE(Print(&ui));
    ASSERT_EQ(app.messages.size(), 1u);
    EXPECT_EQ(app.messages[0].text, m_catalog->m_waits);
    // the printer completes it while the desk works on: logged once its thread gets to it
    std::thread printer([&] { m_catalog->Finish(true); });
    printer.join();
    EXPECT_EQ(PrintRows(), 0);
    EXPECT_TRUE(WaitUntil([&] {
        QCoreApplication::processEvents();
        return PrintRows() == 1;
    }));

    ASSERT_TRUE(Print(&ui));
    {
        ErrorCapture errors;
        std::thread failing([&] { m_catalog->Finish(false, QStringLiteral("打印机 “Office Laser” 未能打印")); });
        failing.join();
        EXPECT_TRUE(WaitUntil([&] {
            QCoreApplication::processEvents();
            return !errors.reports.empty();
        }));
        ASSERT_EQ(errors.reports.size(), 1u);
        EXPECT_EQ(errors.reports[0].message, QStringLiteral("打印机 “Office Laser” 未能打印"));
    }
    EXPECT_EQ(PrintRows(), 1);
}

TEST_F(PrintJob, PrinterChoiceAndWarnings)
{
    // no printer: the chooser; cancelling it ends the job
    ScriptedUi cancel;
    EXPECT_FALSE(Print(&cancel));
    EXPECT_EQ(cancel.chooserShown, 1);
    EXPECT_TRUE(m_catalog->jobs.isEmpty());

    // a virtual printer stays on the desktop, with its warning put to the user first
    m_templ->m_strPrinter = QStringLiteral("PDF Writer");
    ScriptedUi refuse;
    refuse.confirm = false;
    EXPECT_FALSE(Print(&refuse));
    ASSERT_EQ(refuse.warnings.size(), 1);
    EXPECT_TRUE(refuse.warnings[0].contains(QStringLiteral("打印机 “PDF Writer” 未安装或不是实体打印机！")));
    EXPECT_TRUE(m_catalog->jobs.isEmpty());

    // a disabled template on a good printer prints without a question
    m_templ->m_strPrinter = QStringLiteral("Office Laser");
    m_templ->m_bEnabled = 0;
    ScriptedUi quiet;
    EXPECT_TRUE(Print(&quiet));
    EXPECT_TRUE(quiet.warnings.isEmpty());

    // a paper larger than the printer's asks first
    m_templ->m_nPaperID = 0;
    m_templ->m_fPaperWidth = 297;
    m_templ->m_fPaperLength = 420;
    ScriptedUi asked;
    EXPECT_TRUE(Print(&asked));
    EXPECT_EQ(asked.warnings.size(), 1);
}

// The printer lists: the desktop's chooser has the catalog's printers and the program's
// own file printer last; physical lists (template options, background jobs) never have it.
TEST_F(PrintJob, TheFilePrinterIsOfferedOnTheDesktopOnly)
{
    const auto names = [](bool physicalOnly) {
        CXArray printers(nullptr, true);
        GetPrinterList(printers, physicalOnly);
        QStringList list;
        for (const CXItem* p : printers)
            list << p->m_strName + u':' + p->GetStatusText();
        return list;
    };
    EXPECT_EQ(names(false), (QStringList{QStringLiteral("Office Laser:就绪"), QStringLiteral("PDF Writer:就绪"),
                                         QStringLiteral("PDF 文件:就绪")}));
    EXPECT_EQ(names(true), QStringList{QStringLiteral("Office Laser:就绪")});
    // a machine without any printer still has the file printer
    m_catalog->m_entries.clear();
    EXPECT_EQ(names(false), QStringList{QStringLiteral("PDF 文件:就绪")});
    EXPECT_TRUE(names(true).isEmpty());
}

// Printing on the file printer writes the file the user names and logs the print without a
// question; a cancelled file name ends the job unlogged; a background job refuses it.
TEST_F(PrintJob, TheFilePrinterWritesTheChosenFile)
{
    m_catalog->m_entries.clear();
    ScriptedUi cancelled;
    cancelled.choice = PdfFilePrinterName();
    EXPECT_FALSE(Print(&cancelled));
    EXPECT_EQ(PrintRows(), 0);

    m_templ->m_strPrinter.clear(); // the job took the choice into its template
    ScriptedUi ui;
    ui.choice = PdfFilePrinterName();
    ui.file = m_out.filePath(QStringLiteral("收据.pdf"));
    ASSERT_TRUE(Print(&ui));
    EXPECT_EQ(ui.chooserShown, 1);
    EXPECT_TRUE(ui.warnings.isEmpty()) << ui.warnings.join(u'\n').toStdString();
    EXPECT_TRUE(PdfText(ui.file).contains(QStringLiteral("T260001")));
    EXPECT_TRUE(m_catalog->jobs.isEmpty());
    EXPECT_EQ(PrintRows(), 1);

    m_templ->m_strPrinter = PdfFilePrinterName();
    bool printed = true;
    std::vector<XErrorReport> reports;
    std::thread web([&] {
        ErrorCapture errors;
        printed = Print(nullptr);
        reports = errors.reports;
    });
    web.join();
    EXPECT_FALSE(printed);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].message, QStringLiteral("未设定实体打印机或设定的打印机未安装！"));
    EXPECT_EQ(PrintRows(), 1);
}

TEST_F(PrintJob, BackgroundJobsNeedAPhysicalPrinterAndNeverPreview)
{
    m_templ->m_strPrinter = QStringLiteral("PDF Writer");
    bool printed = true, previewed = true;
    std::vector<XErrorReport> reports;
    std::thread web([&] {
        ErrorCapture errors;
        printed = Print(nullptr);
        previewed = Print(nullptr, true);
        reports = errors.reports;
    });
    web.join();
    EXPECT_FALSE(printed);
    EXPECT_FALSE(previewed);
    ASSERT_EQ(reports.size(), 1u); // the preview is refused without a word
    EXPECT_EQ(reports[0].message, QStringLiteral("未设定实体打印机或设定的打印机未安装！"));
    EXPECT_TRUE(m_catalog->jobs.isEmpty());
    EXPECT_EQ(PrintRows(), 0);
}

TEST_F(PrintJob, PreviewHandsOverTheRenderedPagesAndLogsNothing)
{
    m_templ->m_strPrinter = QStringLiteral("Office Laser");
    ScriptedUi ui;
    ASSERT_TRUE(Print(&ui, true));
    EXPECT_EQ(ui.previewPages, 1);
    EXPECT_TRUE(m_catalog->jobs.isEmpty());
    EXPECT_EQ(PrintRows(), 0);
}

} // namespace
