// Printing a receipt as the office does: the receipt opened from its list, the print button
// of its frame, the template chosen, the job on a printer that writes PDF files; then the
// preview of the sign-in sheet from the same frame.
#include "CDBTempl.h"
#include "CDlgEdit.h"
#include "CDlgSelPrinter.h"
#include "CDlgSelTempl.h"
#include "CHtmlCtrl.h"
#include "CLorvanApp.h"
#include "CLorvanView.h"
#include "CXListCtrl.h"
#include "CXPrintView.h"
#include "CXPropBar.h"
#include "CommandIds.h"
#include "DialogIds.h"
#include "FormatString.h"
#include "FrameFixture.h"
#include "RecordWriter.h"
#include "XPdfFileCatalog.h"
#include "XPrintEditServices.h"
#include "XPrintPreviewWindow.h"
#include "XUi.h"

#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QPushButton>

namespace {

// With LORVAN_SHOTS naming a folder, a picture of the window there, to look at by eye.
void SaveShot(QWidget& w, const char* name)
{
    const QByteArray folder = qgetenv("LORVAN_SHOTS");
    if (!folder.isEmpty())
        w.grab().save(QString::fromUtf8(folder) + u'/' + QString::fromUtf8(name));
}

class PrintJourney : public FrameFixture
{
protected:
    void SetUp() override
    {
        FrameFixture::SetUp();
        InstallFrameSeams(m_frame.get(), m_frame.get(), &ProgramEditServices(), {});
        m_printers = std::make_unique<XPdfFileCatalog>(m_out.path());
        m_receiptTempl = SaveTemplate(452, QStringLiteral("报名收据"));
        m_signInTempl = SaveTemplate(451, QStringLiteral("签到表"));
    }
    void TearDown() override
    {
        m_printers.reset();
        FrameFixture::TearDown();
    }
    int SaveTemplate(int resourceId, const QString& name)
    {
        CDBTempl t;
        t.m_strName = name;
        t.m_nTemplMduID = MDU_RECEIPT;
        t.m_templ = LoadResourceBytes(resourceId, RT_RTF);
        t.m_strPrinter = QStringLiteral("Office Laser");
        EXPECT_TRUE(SaveItem(nullptr, &t, nullptr, FixtureUser()));
        return t.m_nID;
    }
    int PrintRows() const
    {
        return QueryText(FormatString(u"SELECT COUNT(*) FROM TB_OPERLOG WHERE TypeID=%d AND MduID=%d AND ItemID=%d",
                                      OPER_PRT, MDU_RECEIPT, m_school.r1))
            .toInt();
    }
    // Chooses the template of the ID in the chooser and presses OK.
    static int ChooseTemplate(CDlgSelTempl& dlg, int id)
    {
        dlg.show();
        Pump();
        for (int i = 0; i < dlg.m_list->GetItemCount(); ++i)
            if (dlg.m_list->GetItemData(i)->m_nID == id)
                dlg.m_list->SelectOnly(i);
        dlg.UpdateControls();
        PressOk(dlg);
        return dlg.result();
    }
    // Presses OK as a person can: only where it shows and is enabled, over a list that takes
    // clicks (a chooser opened from a frame that only shows its record is still a choice).
    static void PressOk(CXDialogEx& dlg)
    {
        auto* ok = qobject_cast<QPushButton*>(dlg.GetDlgItem(IDOK));
        ASSERT_NE(ok, nullptr);
        EXPECT_TRUE(ok->isVisibleTo(&dlg)) << qPrintable(dlg.windowTitle());
        EXPECT_TRUE(ok->isEnabled()) << qPrintable(dlg.windowTitle());
        EXPECT_FALSE(IsWndReadOnly(dlg.GetDlgItem(IDC_RECORD_LIST))) << qPrintable(dlg.windowTitle());
        ok->click();
    }

    // Opens the receipt R1 from its list in its frame, which onModal then answers.
    void OpenReceiptR1(QString& number)
    {
        CLorvanApp::OpenModule(MDU_RECEIPT);
        Pump();
        auto* view = qobject_cast<CLorvanView*>(FindModule(MDU_RECEIPT)->GetView());
        ASSERT_NE(view, nullptr);
        CXListCtrl* list = view->GetList();
        CXMap all;
        FindModule(MDU_RECEIPT)->ApplyQuery(all);
        Pump();
        for (int i = 0; i < list->GetItemCount(); ++i)
            if (list->GetItemData(i)->m_nID == m_school.r1) {
                list->SelectOnly(i);
                number = list->GetItemData(i)->m_strName;
            }
        ASSERT_FALSE(number.isEmpty());
        ASSERT_TRUE(m_frame->DispatchCommand(ID_EDIT_MODIFY));
    }
    static QString PdfText(const QString& path)
    {
        QProcess pdftotext;
        pdftotext.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
        if (!pdftotext.waitForFinished(30000) || pdftotext.exitCode() != 0)
            return QString();
        return QString::fromUtf8(pdftotext.readAllStandardOutput()).remove(QRegularExpression(QStringLiteral("\\s+")));
    }

    QTemporaryDir m_out;
    std::unique_ptr<XPdfFileCatalog> m_printers;
    XUiTestHooks m_ui;
    int m_receiptTempl = 0;
    int m_signInTempl = 0;
};

TEST_F(PrintJourney, ReceiptPrintsFromItsFrameAndItsSignInSheetPreviews)
{
    CLorvanApp::OpenModule(MDU_RECEIPT);
    Pump();
    auto* view = qobject_cast<CLorvanView*>(FindModule(MDU_RECEIPT)->GetView());
    ASSERT_NE(view, nullptr);
    CXListCtrl* list = view->GetList();
    CXMap all;
    FindModule(MDU_RECEIPT)->ApplyQuery(all);
    Pump();
    int row = -1;
    for (int i = 0; i < list->GetItemCount(); ++i)
        if (list->GetItemData(i)->m_nID == m_school.r1)
            row = i;
    ASSERT_GE(row, 0);
    list->SelectOnly(row);
    const QString number = list->GetItemData(row)->m_strName;
    ASSERT_EQ(PrintRows(), 0);

    int chooserRows = 0;
    bool signIn = false; // which template the chooser takes
    int previewPages = 0;
    int printRowsAfterPreview = -1;
    m_ui.onModal = [&](QDialog* d) {
        if (auto* chooser = dynamic_cast<CDlgSelTempl*>(d)) {
            chooserRows = chooser->m_list->GetItemCount();
            return ChooseTemplate(*chooser, signIn ? m_signInTempl : m_receiptTempl);
        }
        auto* frame = qobject_cast<CDlgEdit*>(d);
        if (!frame)
            return int(IDCANCEL);
        frame->show();
        Pump();
        frame->UpdateControls();
        EXPECT_EQ(frame->m_templs.GetSize(), 2);
        EXPECT_EQ(frame->parentWidget(), m_frame.get()) << "the frame is not placed in the main window";
        auto* print = qobject_cast<QPushButton*>(frame->GetDlgItem(IDC_PROOF_PRINT));
        EXPECT_TRUE(print->isEnabled());
        print->click();
        // the preview of the other template from the same frame
        signIn = true;
        qobject_cast<QPushButton*>(frame->GetDlgItem(IDC_PROOF_PREVIEW))->click();
        XPrintPreviewWindow* preview = frame->findChild<XPrintPreviewWindow*>();
        EXPECT_NE(preview, nullptr);
        if (preview) {
            previewPages = preview->View()->GetPageCount();
            delete preview;
        }
        printRowsAfterPreview = PrintRows();
        return int(IDCANCEL);
    };
    ASSERT_TRUE(m_frame->DispatchCommand(ID_EDIT_MODIFY));

    EXPECT_EQ(chooserRows, 2);
    const auto boxes = m_ui.Calls(QStringLiteral("MessageBox"));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("打印任务已发送，请检查打印机输出！"));
    // one job on the chosen printer, logged once; the preview logged nothing
    ASSERT_EQ(m_printers->jobs.size(), 1);
    EXPECT_EQ(PrintRows(), 1);
    EXPECT_EQ(printRowsAfterPreview, 1);
    EXPECT_EQ(previewPages, 2); // R1's 32 lessons at 18 rows a page

    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"), {m_printers->jobs[0].pdf, QStringLiteral("-")});
    if (!pdftotext.waitForFinished(30000) || pdftotext.exitCode() != 0)
        GTEST_SKIP() << "pdftotext is not available";
    const QString text =
        QString::fromUtf8(pdftotext.readAllStandardOutput()).remove(QRegularExpression(QStringLiteral("\\s+")));
    EXPECT_TRUE(text.contains(number)) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("伍仟陆佰元整"))) << text.toStdString(); // R1: ¥5,600.00
    EXPECT_FALSE(text.contains(u'[')) << text.toStdString();
}

// A receipt printed from its list shows at once, in the list's detail pane, that it was
// printed and should be deleted with care, as a saved one shows what was saved.
TEST_F(PrintJourney, PrintedFromItsListTheDetailPaneWarnsAtOnce)
{
    CLorvanApp::OpenModule(MDU_RECEIPT);
    Pump();
    auto* view = qobject_cast<CLorvanView*>(FindModule(MDU_RECEIPT)->GetView());
    ASSERT_TRUE(view && view->m_wndPropBar);
    CXListCtrl* list = view->GetList();
    CXMap all;
    FindModule(MDU_RECEIPT)->ApplyQuery(all);
    Pump();
    for (int i = 0; i < list->GetItemCount(); ++i)
        if (list->GetItemData(i)->m_nID == m_school.r1)
            list->SelectOnly(i);
    ASSERT_NE(list->GetSelectedCount(), 0);
    Pump();
    const QString warning = QStringLiteral("请谨慎删除");
    const auto pane = [&] { return view->m_wndPropBar->m_wndHtml->toPlainText(); };
    ASSERT_FALSE(pane().contains(warning));
    m_ui.onModal = [&](QDialog* d) {
        if (auto* chooser = dynamic_cast<CDlgSelTempl*>(d))
            return ChooseTemplate(*chooser, m_receiptTempl);
        return int(IDCANCEL);
    };
    ASSERT_TRUE(m_frame->DispatchCommand(IDC_PROOF_PRINT));
    Pump();
    ASSERT_EQ(PrintRows(), 1);
    const QString text = pane();
    EXPECT_TRUE(text.contains(QStringLiteral("该报名收据已于")) && text.contains(warning)) << text.toStdString();
    EXPECT_NE(list->GetItemData(list->GetFirstSelected())->Printed().m_dtDate.Day(), 0);
}

// A receipt printed from its frame says so at once in the frame's detail pane, and in its
// list's row and detail pane once the frame is closed.
TEST_F(PrintJourney, PrintedFromItsFrameTheFrameAndTheListWarnAtOnce)
{
    const QString warning = QStringLiteral("请谨慎删除");
    QString before, after;
    m_ui.onModal = [&](QDialog* d) {
        if (auto* chooser = dynamic_cast<CDlgSelTempl*>(d))
            return ChooseTemplate(*chooser, m_receiptTempl);
        auto* frame = qobject_cast<CDlgEdit*>(d);
        if (!frame)
            return int(IDCANCEL);
        frame->show();
        Pump();
        frame->OnViewDetail();
        before = frame->m_html->toPlainText();
        const int width = frame->width();
        qobject_cast<QPushButton*>(frame->GetDlgItem(IDC_PROOF_PRINT))->click();
        after = frame->m_html->toPlainText();
        EXPECT_EQ(frame->width(), width); // the pane is written again, not opened again
        return int(IDCANCEL);
    };
    QString number;
    OpenReceiptR1(number);
    Pump();
    ASSERT_EQ(PrintRows(), 1);
    EXPECT_FALSE(before.isEmpty());
    EXPECT_FALSE(before.contains(warning)) << before.toStdString();
    EXPECT_TRUE(after.contains(QStringLiteral("该报名收据已于")) && after.contains(warning)) << after.toStdString();
    auto* view = qobject_cast<CLorvanView*>(FindModule(MDU_RECEIPT)->GetView());
    ASSERT_TRUE(view && view->m_wndPropBar);
    CXListCtrl* list = view->GetList();
    ASSERT_NE(list->GetSelectedCount(), 0);
    EXPECT_EQ(list->GetItemData(list->GetFirstSelected())->m_nID, m_school.r1);
    EXPECT_NE(list->GetItemData(list->GetFirstSelected())->Printed().m_dtDate.Day(), 0);
    const QString pane = view->m_wndPropBar->m_wndHtml->toPlainText();
    EXPECT_TRUE(pane.contains(warning)) << pane.toStdString();
}

// A school without any printer: the chooser offers the program's file printer, the receipt
// is written to the PDF file the office names and opened, and the preview opens from the
// same choice.
TEST_F(PrintJourney, WithoutAPrinterAReceiptGoesToAPdfFileAndPreviews)
{
    m_printers.reset(); // no printer at all
    const QString file = m_out.filePath(QStringLiteral("收据.pdf"));
    m_ui.fileName = file;
    QStringList printerRows;
    bool preview = false;
    bool previewOpened = false;
    m_ui.onModal = [&](QDialog* d) {
        if (auto* chooser = dynamic_cast<CDlgSelTempl*>(d))
            return ChooseTemplate(*chooser, m_receiptTempl);
        if (auto* printers = dynamic_cast<CDlgSelPrinter*>(d)) {
            printers->show();
            Pump();
            printerRows.clear();
            for (int i = 0; i < printers->m_list->GetItemCount(); ++i)
                printerRows << printers->m_list->GetItemData(i)->m_strName;
            printers->m_list->SelectOnly(printers->m_list->GetItemCount() - 1);
            printers->UpdateControls();
            Pump();
            SaveShot(*printers, "printer-chooser.png");
            PressOk(*printers);
            return printers->result();
        }
        auto* frame = qobject_cast<CDlgEdit*>(d);
        if (!frame)
            return int(IDCANCEL);
        frame->show();
        Pump();
        frame->UpdateControls();
        qobject_cast<QPushButton*>(frame->GetDlgItem(IDC_PROOF_PRINT))->click();
        preview = true;
        qobject_cast<QPushButton*>(frame->GetDlgItem(IDC_PROOF_PREVIEW))->click();
        if (XPrintPreviewWindow* window = frame->findChild<XPrintPreviewWindow*>()) {
            window->resize(1200, 700);
            Pump();
            SaveShot(*window, "pdf-printer-preview.png");
            previewOpened =
                window->View()->GetPageCount() > 0 && window->PaneText(ID_PRINTPANE_PRINTER) == PdfFilePrinterName();
            delete window;
        }
        return int(IDCANCEL);
    };
    QString number;
    OpenReceiptR1(number);

    EXPECT_EQ(printerRows, QStringList{PdfFilePrinterName()});
    EXPECT_TRUE(preview);
    EXPECT_TRUE(previewOpened);
    // the file was asked for, written, opened, and the print logged
    const auto saves = m_ui.Calls(QStringLiteral("Save"));
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_TRUE(saves[0].text.endsWith(QStringLiteral(".pdf")));
    const auto opened = m_ui.Calls(QStringLiteral("Shell"));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].text, file);
    EXPECT_EQ(PrintRows(), 1);
    const QString text = PdfText(file);
    if (text.isEmpty() && !QFileInfo::exists(file))
        FAIL() << "no PDF written";
    if (text.isEmpty())
        GTEST_SKIP() << "pdftotext is not available";
    EXPECT_TRUE(text.contains(number)) << text.toStdString();
    EXPECT_FALSE(text.contains(u'[')) << text.toStdString();
}

} // namespace
