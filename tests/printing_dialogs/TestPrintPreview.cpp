// The preview window offscreen: paging, the two-page rule, view modes and the panes.
#include "CXPrintPreview.h"
#include "CXPrintView.h"
#include "CommandIds.h"
#include "RtfWriter.h"
#include "PrintTestSupport.h"
#include "XPrintPreviewWindow.h"
#include "XPrinterCatalog.h"
#include "XUi.h"

#include <gtest/gtest.h>

#include <QtCore/QTemporaryDir>
#include <QtGui/QAction>
#include <QtGui/QTextDocument>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>
#include <QtCore/QPointer>

namespace {

std::unique_ptr<CXPrintView> View(int pages)
{
    QString html = QStringLiteral("<p>第 [PAGENUM] 页 共 [PAGECOUNT] 页 [K]</p>");
    for (int i = 1; i < pages; ++i)
        html += QStringLiteral("<p>[PAGEBREAK]</p><p>第 [PAGENUM] 页 共 [PAGECOUNT] 页</p>");
    QTextDocument doc;
    doc.setHtml(html);
    auto view = std::make_unique<CXPrintView>();
    view->m_templ.m_strName = QStringLiteral("测试模板");
    view->m_templ.m_templ = WriteRtf(doc);
    view->m_keywords.insert(QStringLiteral("[K]"), QStringLiteral("VALUE"));
    EXPECT_TRUE(view->BuildRtf(-1, -1));
    return view;
}

TEST(PrintPreview, PagingAndTheTwoPageRule)
{
    XPrintPreviewWindow window(View(3), QStringLiteral("打印预览"), QStringLiteral("doc"));
    window.resize(1200, 750);
    CXPrintPreview* preview = window.Preview();
    // three sheets: shown as a pair from page 1
    EXPECT_TRUE(preview->IsTwoPages());
    EXPECT_EQ(window.PaneText(ID_PRINTPANE_PAGE), QStringLiteral("1/3"));
    EXPECT_FALSE(window.Action(ID_PREVIEW_PREV)->isEnabled());
    window.OnCommand(ID_PREVIEW_ZOOMIN); // one page, so the last one can be current
    EXPECT_FALSE(preview->IsTwoPages());
    window.OnCommand(ID_PREVIEW_ZOOMIN); // and larger
    EXPECT_GT(preview->GetZoom(), 0.0);
    window.OnCommand(ID_PREVIEW_NEXT);
    window.OnCommand(ID_PREVIEW_NEXT);
    EXPECT_EQ(window.PaneText(ID_PRINTPANE_PAGE), QStringLiteral("3/3"));
    EXPECT_FALSE(window.Action(ID_PREVIEW_NEXT)->isEnabled());
    EXPECT_TRUE(window.Action(ID_PREVIEW_PREV)->isEnabled());
    // zooming out on the last page shows the last two, the second-to-last current
    window.OnCommand(ID_PREVIEW_ZOOMOUT);
    EXPECT_FALSE(preview->IsTwoPages()); // first the whole sheet
    window.OnCommand(ID_PREVIEW_ZOOMOUT);
    EXPECT_TRUE(preview->IsTwoPages());
    EXPECT_EQ(window.PaneText(ID_PRINTPANE_PAGE), QStringLiteral("2/3"));
    window.grab().save(QStringLiteral("/tmp/print-preview-3.png"));

    // a record preview cannot print from here; the view modes follow the commands
    EXPECT_FALSE(window.Action(IDC_PROOF_PRINT)->isEnabled());
    EXPECT_TRUE(window.Action(ID_PRINTVIEW_ALL)->isChecked());
    window.OnCommand(ID_PRINTVIEW_RAW);
    EXPECT_TRUE(window.Action(ID_PRINTVIEW_RAW)->isChecked());
    EXPECT_FALSE(window.Action(ID_PRINTVIEW_ALL)->isChecked());
    EXPECT_TRUE(window.View()->Document().toPlainText().contains(QStringLiteral("[K]")));
    window.OnCommand(ID_PRINTVIEW_MARK);
    EXPECT_TRUE(window.Action(ID_PRINTVIEW_MARK)->isChecked());
    EXPECT_EQ(window.PaneText(MDU_TEMPL), QStringLiteral("测试模板"));
    EXPECT_EQ(window.PaneText(ID_PRINTPANE_ORIENTATION), QStringLiteral("纵向"));
}

TEST(PrintPreview, OnePageDisablesPaging)
{
    XPrintPreviewWindow window(View(1), QStringLiteral("打印预览"), QStringLiteral("doc"));
    EXPECT_FALSE(window.Preview()->IsTwoPages());
    EXPECT_EQ(window.PaneText(ID_PRINTPANE_PAGE), QStringLiteral("1/1"));
    EXPECT_FALSE(window.Action(ID_PREVIEW_NEXT)->isEnabled());
    EXPECT_FALSE(window.Action(ID_PREVIEW_PREV)->isEnabled());
    window.OnCommand(ID_PREVIEW_ZOOMOUT); // still one page
    EXPECT_FALSE(window.Preview()->IsTwoPages());
    window.resize(900, 700);
    window.grab().save(QStringLiteral("/tmp/print-preview-1.png"));
}

// A sample preview on the program's file printer prints to the PDF file the user names, and
// opens it; cancelling the file name writes nothing.
TEST(PrintPreview, ASamplePrintsToTheChosenPdfFile)
{
    QTemporaryDir out;
    auto view = View(1);
    view->m_bSample = 1;
    view->m_templ.m_strPrinter = PdfFilePrinterName();
    XPrintPreviewWindow window(std::move(view), QStringLiteral("打印预览"), QStringLiteral("样本"));
    ASSERT_TRUE(window.Action(IDC_PROOF_PRINT)->isEnabled());

    XUiTestHooks ui;
    window.OnCommand(IDC_PROOF_PRINT); // no file name given
    EXPECT_EQ(ui.Calls(QStringLiteral("Save")).size(), 1u);
    EXPECT_TRUE(ui.Calls(QStringLiteral("Shell")).empty());

    ui.Clear();
    ui.fileName = out.filePath(QStringLiteral("样本"));
    window.OnCommand(IDC_PROOF_PRINT);
    const QString file = ui.fileName + QStringLiteral(".pdf"); // the type is added
    ASSERT_EQ(ui.Calls(QStringLiteral("Shell")).size(), 1u);
    EXPECT_EQ(ui.Calls(QStringLiteral("Shell"))[0].text, file);
    EXPECT_TRUE(PdfText(file).contains(QStringLiteral("VALUE")));
    EXPECT_TRUE(ui.Calls(QStringLiteral("MessageBox")).empty());

    // no program for PDF files: the print still succeeded, the user is told where it went
    ui.Clear();
    ui.shellOpens = false;
    ui.fileName = out.filePath(QStringLiteral("无阅读器"));
    window.OnCommand(IDC_PROOF_PRINT);
    const QString second = ui.fileName + QStringLiteral(".pdf");
    EXPECT_TRUE(PdfText(second).contains(QStringLiteral("VALUE")));
    const auto boxes = ui.Calls(QStringLiteral("MessageBox"));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].type & 0xF0, MB_ICONINFORMATION);
    EXPECT_TRUE(boxes[0].text.contains(second)) << boxes[0].text.toStdString();
    EXPECT_TRUE(ui.Calls(QStringLiteral("Folder")).empty());
}

// The preview closes from its toolbar's 关闭 and by Escape, ending the job.
TEST(PrintPreview, CloseButtonAndEscapeCloseTheWindow)
{
    for (bool byKey : {false, true}) {
        SCOPED_TRACE(byKey);
        auto* window = new XPrintPreviewWindow(View(1), QStringLiteral("打印预览"), QStringLiteral("doc"));
        QPointer<XPrintPreviewWindow> alive(window);
        window->show();
        QAction* close = window->Action(ID_PREVIEW_CLOSE);
        ASSERT_NE(close, nullptr);
        EXPECT_TRUE(close->isEnabled());
        if (byKey) {
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(window->Preview(), &escape);
        } else {
            close->trigger();
        }
        EXPECT_FALSE(window->isVisible());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(alive.isNull());
        delete alive.data();
    }
}

} // namespace
